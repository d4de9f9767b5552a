// One disk's walk told to two sinks at once: the database and JSON Lines
// (`--db` with `--json`). Row numbers are each sink's own; the walker sees
// the first's, and the second's are kept beside them.
#pragma once

#include <unordered_map>

#include "collection/collection_sink.h"

namespace mirnovet {

class FanOutSink : public CollectionSink {
 public:
  // Both must outlive this one. A failure of either is given back; the
  // walker then abandons the disk in both.
  FanOutSink(CollectionSink& first, CollectionSink& second) : first_(first), second_(second) {}

  CollectionFailure BeginDisk(const DiskRecord& disk) override;
  CollectionFailure AddDirectory(const DirectoryRecord& directory, RowId& id) override;
  CollectionFailure AddArchive(RowId directory, const ArchiveRecord& archive, RowId& id) override;
  CollectionFailure AddMember(RowId archive, const MemberRecord& member, RowId& id) override;
  CollectionFailure AddLine(std::string_view bytes, std::optional<RowId> member) override;
  CollectionFailure EndDisk(Wholeness whole, std::string_view problems) override;
  void AbandonDisk() override;

 private:
  using Rows = std::unordered_map<RowId, RowId>;  // the first's row number: the second's

  static RowId Second(const Rows& rows, RowId first);

  CollectionSink& first_;
  CollectionSink& second_;
  // One map a table: the first's numbers of two tables may be the same.
  Rows directories_;
  Rows archives_;
  Rows members_;
};

}  // namespace mirnovet
