// Writes a disk's rows into the collection in one transaction: begun when
// the disk starts, committed when it ends, rolled back when it is abandoned
// (or the writer goes, or the process dies), so that another connection
// sees a disk whole or not at all. A disk already recorded under the same
// path and volume has its rows replaced and keeps its place in the order.
#pragma once

#include <memory>

#include "collection/collection_database.h"
#include "collection/collection_sink.h"
#include "collection/sqlite_statement.h"

namespace mirnovet {

class DiskWriter : public CollectionSink {
 public:
  // `collection` must outlive the writer.
  explicit DiskWriter(Collection& collection);
  ~DiskWriter() override;

  CollectionFailure BeginDisk(const DiskRecord& disk) override;
  CollectionFailure AddDirectory(const DirectoryRecord& directory, RowId& id) override;
  CollectionFailure AddArchive(RowId directory, const ArchiveRecord& archive, RowId& id) override;
  CollectionFailure AddMember(RowId archive, const MemberRecord& member, RowId& id) override;
  CollectionFailure AddLine(std::string_view bytes, std::optional<RowId> member) override;
  CollectionFailure EndDisk(Wholeness whole, std::string_view problems) override;
  void AbandonDisk() override;

 private:
  struct Statements;

  CollectionFailure Inserted(Statement& statement, RowId& id);
  CollectionFailure PlaceDisk(const DiskRecord& disk);

  Collection& collection_;
  std::unique_ptr<Statements> statements_;
  bool open_ = false;
  RowId disk_ = 0;
  std::int64_t lines_ = 0;
  std::int64_t ordinal_ = 0;
};

// Binds the member's own_short_name at `index`: the integer 0 when the
// short name is the stored name (the column then takes no bytes), else the
// short name.
void BindShortName(Statement& s, int index, const MemberRecord& member);

// The moment now as ISO 8601 in UTC ("2027-01-02T14:30:00Z").
std::string UtcNow();

}  // namespace mirnovet
