// A disk's rows, written in one transaction with every value bound.
#include "collection/disk_writer.h"

#include <ctime>

#include "collection/disk_rows_sql.h"

namespace mirnovet {

void BindShortName(Statement& s, int index, const MemberRecord& member) {
  // The integer 0 cannot be mistaken for a name, since names are bound as blobs.
  if (member.shortName == member.storedName) {
    s.BindInt(index, 0);
  } else {
    s.BindBlob(index, member.shortName);
  }
}

namespace {

std::int64_t StampValue(DosStamp stamp) {
  // The date is widened before the shift and lies above the time, so the values sort by date and
  // then time: 0x104F and 0x4B26 give 0x104F4B26.
  return std::int64_t{stamp.date} << 16 | stamp.time;
}

CollectionFailure OutOfOrder() {
  // What the Add methods and EndDisk return when no transaction is open, also after a failed
  // insert has abandoned the disk.
  return {CollectionError::kInputError, 0, "no disk begun"};
}

}  // namespace

std::string UtcNow() {
  const std::time_t now = std::time(nullptr);
  std::tm fields{};
  gmtime_r(&now, &fields);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &fields);
  return text;
}

struct DiskWriter::Statements {
  // The parameter numbers are the ones the binds below use; the member insert goes from ?12
  // straight to ?14, and AddMember binds accordingly.
  explicit Statements(sqlite3* c)
      : disk(c, kUpsertDiskSql),
        clearLines(c, kClearDiskLinesSql),
        clearMembers(c, kClearDiskMembersSql),
        clearArchives(c, kClearDiskArchivesSql),
        clearDirectories(c, kClearDiskDirectoriesSql),
        directory(c, kInsertDirectorySql),
        archive(c,
                "INSERT INTO archives (disk, directory, dos_path, host_path, format, size,"
                " dos_stamp, damaged) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)"),
        member(c,
               "INSERT INTO members (archive, parent, ordinal, stored_name, own_short_name,"
               " packed_size, original_size, method_number, method, crc, crc_bits, dos_stamp,"
               " attributes, verdict) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10,"
               " ?11, ?12, ?14, ?15)"),
        line(c, kInsertLineSql),
        end(c, "UPDATE disks SET whole = ?2, problems = ?3 WHERE id = ?1") {}

  Statement disk, clearLines, clearMembers, clearArchives, clearDirectories;
  Statement directory, archive, member, line, end;
};

DiskWriter::DiskWriter(Collection& collection)
    : collection_(collection), statements_(std::make_unique<Statements>(collection.connection())) {}

DiskWriter::~DiskWriter() {
  // Runs while statements_ is still there, and rolls back a disk that was not ended.
  AbandonDisk();
}

CollectionFailure DiskWriter::Inserted(Statement& statement, RowId& id) {
  CollectionFailure failure = statement.Run();
  if (failure) {
    // One failed row gives up the whole disk: the transaction is rolled back, and further rows are
    // refused until the next BeginDisk.
    AbandonDisk();
    return failure;
  }
  // Has to be read before another insert on this connection replaces it.
  id = sqlite3_last_insert_rowid(collection_.connection());
  return {};
}

CollectionFailure DiskWriter::PlaceDisk(const DiskRecord& disk) {
  Statement& placed = statements_->disk;
  // The row starts with whole 0 and no problems, whatever `disk` says; EndDisk sets both.
  placed.BindBlob(1, disk.path).BindInt(2, disk.volume).BindInt(3, disk.volumes);
  placed.BindText(4, disk.form).BindInt(5, static_cast<std::int64_t>(disk.size));
  placed.BindInt(6, disk.mtimeNs).BindText(7, disk.fingerprint).BindBlob(8, disk.label);
  placed.BindText(9, disk.readAt.empty() ? UtcNow() : disk.readAt);
  // The id comes from RETURNING, because sqlite3_last_insert_rowid is not set when the upsert
  // updates a row already there.
  if (placed.Step()) disk_ = placed.Int(0);
  CollectionFailure failure = placed.failure();
  // A statement left in mid-step could make the later COMMIT fail.
  placed.Reset();
  if (failure) return failure;
  // A disk read again: what it held before goes, in the same transaction.
  for (Statement* clear : {&statements_->clearLines, &statements_->clearMembers,
                           &statements_->clearArchives, &statements_->clearDirectories}) {
    // clearMembers finds its rows through the archives table, so it has to run before
    // clearArchives.
    clear->BindInt(1, disk_);
    if ((failure = clear->Run())) return failure;
  }
  return {};
}

CollectionFailure DiskWriter::BeginDisk(const DiskRecord& disk) {
  AbandonDisk();
  // IMMEDIATE: the write lock is waited for here, never refused later
  // when a read of this transaction would have to become a write.
  if (CollectionFailure failure = Execute(collection_.connection(), "BEGIN IMMEDIATE")) {
    return failure;
  }
  // Set before PlaceDisk, so that AbandonDisk does roll back if it fails.
  open_ = true;
  lines_ = 0;
  ordinal_ = 0;
  if (CollectionFailure failure = PlaceDisk(disk)) {
    AbandonDisk();
    return failure;
  }
  return {};
}

CollectionFailure DiskWriter::AddDirectory(const DirectoryRecord& directory, RowId& id) {
  if (!open_) return OutOfOrder();
  statements_->directory.BindInt(1, disk_).BindBlob(2, directory.dosPath);
  return Inserted(statements_->directory, id);
}

CollectionFailure DiskWriter::AddArchive(RowId directory, const ArchiveRecord& archive, RowId& id) {
  if (!open_) return OutOfOrder();
  Statement& s = statements_->archive;
  s.BindInt(1, disk_).BindBlob(3, archive.dosPath);
  if (directory == 0) {
    s.BindNull(2);  // catalogued with no directory of its own
  } else {
    s.BindInt(2, directory);
  }
  s.BindBlob(4, archive.hostPath).BindText(5, archive.format);
  s.BindInt(6, static_cast<std::int64_t>(archive.size)).BindInt(7, StampValue(archive.stamp));
  s.BindInt(8, archive.damage == Damage::kDamaged ? 1 : 0);
  // The counter belongs to the archive added last, so an archive's members must all be added
  // before the next archive is.
  ordinal_ = 0;
  return Inserted(s, id);
}

CollectionFailure DiskWriter::AddMember(RowId archive, const MemberRecord& member, RowId& id) {
  if (!open_) return OutOfOrder();
  Statement& s = statements_->member;
  // Members inside another member share the archive's count, say outer 0 and inner 1; `parent`
  // carries the id that an earlier AddMember gave for the outer one.
  s.BindInt(1, archive).BindOptionalInt(2, member.parent).BindInt(3, ordinal_++);
  s.BindBlob(4, member.storedName);
  BindShortName(s, 5, member);
  s.BindInt(6, static_cast<std::int64_t>(member.packedSize));
  s.BindInt(7, static_cast<std::int64_t>(member.originalSize));
  s.BindInt(8, member.methodNumber).BindText(9, member.method).BindInt(10, member.crc);
  s.BindInt(11, member.crcBits).BindInt(12, StampValue(member.stamp));
  s.BindInt(14, member.attributes);
  s.BindOptionalText(15, member.verdict);
  return Inserted(s, id);
}

CollectionFailure DiskWriter::AddLine(std::string_view bytes, std::optional<RowId> member) {
  if (!open_) return OutOfOrder();
  Statement& s = statements_->line;
  // Counted over the whole disk, not per archive, so the sequence keeps the order in which the
  // lines were added.
  s.BindInt(1, disk_).BindInt(2, lines_++).BindOptionalInt(3, member).BindBlob(4, bytes);
  RowId ignored = 0;
  return Inserted(s, ignored);
}

CollectionFailure DiskWriter::EndDisk(Wholeness whole, std::string_view problems) {
  if (!open_) return OutOfOrder();
  Statement& s = statements_->end;
  s.BindInt(1, disk_).BindInt(2, whole == Wholeness::kWhole ? 1 : 0).BindText(3, problems);
  CollectionFailure failure = s.Run();
  // open_ is still true while COMMIT runs, so that AbandonDisk can roll back when either step
  // fails.
  if (!failure) failure = Execute(collection_.connection(), "COMMIT");
  if (failure) {
    AbandonDisk();
    return failure;
  }
  open_ = false;
  return {};
}

void DiskWriter::AbandonDisk() {
  // With nothing open this does nothing, which lets BeginDisk, the destructor and the failure
  // paths call it without asking.
  if (!open_) return;
  open_ = false;
  // The engine may have rolled back already (a full disk): then this fails
  // harmlessly.
  Execute(collection_.connection(), "ROLLBACK");
}

}  // namespace mirnovet
