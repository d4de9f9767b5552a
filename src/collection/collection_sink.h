// Where a disk's walk tells what it found, in the order found: the
// database's writer and the JSON Lines writer both take it.
#pragma once

#include <optional>
#include <string_view>

#include "collection/collection_error.h"
#include "collection/collection_records.h"

namespace mirnovet {

class CollectionSink {
 public:
  virtual ~CollectionSink() = default;

  // A disk starts: `disk`'s own fields (its wholeness and problems are
  // given at its end). Nothing of an earlier disk may be open.
  virtual CollectionFailure BeginDisk(const DiskRecord& disk) = 0;
  // A directory, an archive in the latest directory, a member of an
  // archive (and of a member, for a nested one), each named by its row;
  // an archive in directory 0 is in none.
  virtual CollectionFailure AddDirectory(const DirectoryRecord& directory, RowId& id) = 0;
  virtual CollectionFailure AddArchive(RowId directory, const ArchiveRecord& archive,
                                       RowId& id) = 0;
  virtual CollectionFailure AddMember(RowId archive, const MemberRecord& member, RowId& id) = 0;
  // A catalogue line the disk gave, as the bytes written without CR LF,
  // the line of `member` where it is one member's.
  virtual CollectionFailure AddLine(std::string_view bytes, std::optional<RowId> member) = 0;
  // The disk was read to its end, `whole` or with `problems`: its rows stay.
  virtual CollectionFailure EndDisk(Wholeness whole, std::string_view problems) = 0;
  // The walk stopped before the disk's end: nothing of it stays.
  virtual void AbandonDisk() = 0;
};

}  // namespace mirnovet
