// A disk's rows archive by archive, each in its own short transaction.
#include "collection/archive_ledger.h"

#include <cstdio>

#include "collection/catalogue_text.h"
#include "collection/disk_rows_sql.h"
#include "collection/disk_writer.h"
#include "collection/sqlite_statement.h"

namespace mirnovet {
namespace {

// Puts the date above the 16 bits of the time, so that stamps compare as integers in order of
// date, then time: date 0x5A21 and time 0x6000 give 0x5A216000. The date is widened before the
// shift, which could overflow an int.
std::int64_t StampValue(DosStamp stamp) {
  return std::int64_t{stamp.date} << 16 | stamp.time;
}

}  // namespace

std::string PendingWriteHash(std::string_view bytes) {
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  for (const char c : bytes) {
    // Taken as unsigned: a byte from 0x80 up, sign-extended, would flip the hash's upper bits as
    // well.
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001b3ULL;
  }
  // Sixteen digits and the closing NUL; the format pads with zeros, so the length is the same for
  // any hash.
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
  return text;
}

// A path and volume without a row leave the standing at kAbsent. The same value comes back when
// the query fails, so `failure` has to be looked at first.
DiskStanding StandingOf(Collection& collection, const std::string& path, int volume,
                        CollectionFailure& failure) {
  Statement s(collection.connection(),
              "SELECT whole, fingerprint, EXISTS (SELECT 1 FROM unfinished_disks u"
              " WHERE u.disk = d.id) FROM disks d WHERE path = ?1 AND volume = ?2");
  s.BindBlob(1, path).BindInt(2, volume);
  DiskStanding standing;
  if (s.Step()) {
    standing.fingerprint = s.Bytes(1);
    // The unfinished mark is asked before `whole`: a disk with whole = 1 that has been begun again
    // still counts as unfinished.
    standing.state = s.Int(2) == 1   ? DiskState::kUnfinished
                     : s.Int(0) == 1 ? DiskState::kWhole
                                     : DiskState::kReadWithProblems;
  }
  failure = s.failure();
  return standing;
}

RecordedVolumes::RecordedVolumes(Collection& collection)
    : statement_(std::make_unique<Statement>(
          collection.connection(),
          "SELECT volume, volumes, whole, fingerprint, EXISTS (SELECT 1 FROM unfinished_disks u"
          " WHERE u.disk = d.id) FROM disks d WHERE path = ?1 ORDER BY volume")) {}

// Defined here, where Statement is a complete type; the header only declares it, and the
// unique_ptr needs the whole type to delete it.
RecordedVolumes::~RecordedVolumes() = default;

// Binds the path to the one prepared statement and collects its rows. When a step fails midway,
// the volumes read so far are returned along with the failure.
std::vector<VolumeStanding> RecordedVolumes::Of(const std::string& path,
                                                CollectionFailure& failure) {
  Statement& s = *statement_;
  std::vector<VolumeStanding> volumes;
  if ((failure = s.failure())) return volumes;
  s.BindBlob(1, path);
  while (s.Step()) {
    VolumeStanding& one = volumes.emplace_back();
    one.volume = static_cast<int>(s.Int(0));
    one.volumes = static_cast<int>(s.Int(1));
    one.standing.fingerprint = s.Bytes(3);
    one.standing.state = s.Int(4) == 1   ? DiskState::kUnfinished
                         : s.Int(2) == 1 ? DiskState::kWhole
                                         : DiskState::kReadWithProblems;
  }
  failure = s.failure();
  // Reset after the failure is read, so that the next path can be bound: SQLite refuses to bind to
  // a statement that is still being stepped.
  s.Reset();
  return volumes;
}

// The ledger's SQL, prepared once for the connection and bound anew for each disk, archive, member
// or line.
struct ArchiveLedger::Statements {
  explicit Statements(sqlite3* c)
      : disk(c, kUpsertDiskSql),
        clearLines(c, kClearDiskLinesSql),
        clearMembers(c, kClearDiskMembersSql),
        clearArchives(c, kClearDiskArchivesSql),
        clearDirectories(c, kClearDiskDirectoriesSql),
        unfinished(c, "INSERT OR IGNORE INTO unfinished_disks (disk) VALUES (?1)"),
        progress(
            c,
            "SELECT (SELECT count(*) FROM archives WHERE disk = ?1),"
            " max((SELECT coalesce(max(sequence) + 1, 0) FROM catalogue_lines WHERE disk = ?1),"
            " (SELECT coalesce(max(m.line) + 1, 0) FROM members m JOIN archives a"
            " ON a.id = m.archive WHERE a.disk = ?1)),"
            " pending_offset, pending_length, pending_hash FROM unfinished_disks"
            " WHERE disk = ?1"),
        pending(c,
                "UPDATE unfinished_disks SET pending_offset = ?2, pending_length = ?3,"
                " pending_hash = ?4 WHERE disk = ?1"),
        clearPending(c,
                     "UPDATE unfinished_disks SET pending_offset = NULL, pending_length = NULL,"
                     " pending_hash = NULL WHERE disk = ?1"),
        findDirectory(c, "SELECT id FROM directories WHERE disk = ?1 AND dos_path = ?2"),
        directory(c, kInsertDirectorySql),
        archive(c,
                "INSERT INTO archives (disk, directory, dos_path, host_path, format, size,"
                " dos_stamp, damaged, line_middle) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)"),
        member(c,
               "INSERT INTO members (archive, parent, ordinal, stored_name, own_short_name,"
               " packed_size, original_size, method_number, method, crc, crc_bits, dos_stamp,"
               " attributes, verdict, line, gap) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9,"
               " ?10, ?11, ?12, ?13, ?14, ?15, ?16)"),
        line(c, kInsertLineSql),
        finish(c, "UPDATE disks SET whole = ?2, problems = ?3, label = ?4 WHERE id = ?1"),
        finished(c, "DELETE FROM unfinished_disks WHERE disk = ?1") {}

  Statement disk, clearLines, clearMembers, clearArchives, clearDirectories;
  // The note of a pending write lives in the disk's row of unfinished_disks. It can be set only
  // while that row exists, and it goes when the row is deleted.
  Statement unfinished, progress, pending, clearPending;
  // `finish` writes the outcome into the disk's own row, while `finished` deletes its unfinished
  // mark.
  Statement findDirectory, directory, archive, member, line, finish, finished;
};

ArchiveLedger::ArchiveLedger(Collection& collection)
    : collection_(collection), statements_(std::make_unique<Statements>(collection.connection())) {
  // Two commits an archive: with a sync each, a run of small archives
  // would wait on the disk a hundred times longer than it reads. In WAL
  // mode NORMAL keeps every commit against a killed process, as the
  // catalogue's own writes are kept; only a loss of power may take the last
  // commits back, as it may the catalogue's last writes.
  Execute(collection.connection(), "PRAGMA synchronous = NORMAL");
  // An archive's members land on pages all over the name and content
  // indexes: kept in memory (64 MiB at most) they are read once, and a
  // larger log between checkpoints writes a page rewritten by many
  // commits to the database once.
  Execute(collection.connection(), "PRAGMA cache_size = -65536");
  // Counted in pages: with pages of 4096 bytes, 16384 of them make a log of 64 MiB.
  Execute(collection.connection(), "PRAGMA wal_autocheckpoint = 16384");
}

// A failure here reaches nobody, and the disks concerned then stay marked unfinished. A caller
// that must know calls CommitFinished itself beforehand.
ArchiveLedger::~ArchiveLedger() {
  // Their lines are in the catalogue: their rows go in too.
  CommitFinished();
}

// Runs `body` between BEGIN and COMMIT and undoes its rows if it fails. The body must not call a
// method that opens a transaction of its own, since SQLite does not nest BEGIN. Only the database
// is rolled back: callers that move nextLine_ or disk_ put them back themselves.
CollectionFailure ArchiveLedger::Transaction(const std::function<CollectionFailure()>& body) {
  // IMMEDIATE: the write lock is waited for here, never refused later.
  if (CollectionFailure failure = Execute(collection_.connection(), "BEGIN IMMEDIATE")) {
    return failure;
  }
  CollectionFailure failure = body();
  if (!failure) failure = Execute(collection_.connection(), "COMMIT");
  // Also needed after a failed COMMIT, which can leave the transaction open. The rollback's own
  // result is dropped, so that the first failure is the one reported.
  if (failure) Execute(collection_.connection(), "ROLLBACK");
  return failure;
}

// Ends a waiting entry for the same disk, then in one transaction writes the disk's row, clears
// its old contents if it starts anew, marks it unfinished and reads back what it holds. The later
// calls work on the disk_ and nextLine_ set here.
CollectionFailure ArchiveLedger::StartDisk(const DiskRecord& disk, DiskStart start,
                                           DiskProgress& progress) {
  progress = {};
  // A disk whose end waits is ended first: what it holds is counted.
  for (const Finished& finished : finished_) {
    if (finished.path != disk.path || finished.volume != disk.volume) continue;
    if (CollectionFailure failure = CommitFinished()) return failure;
    // CommitFinished has emptied the list being walked, so the loop must not go on.
    break;
  }
  // Kept for FinishDisk, which copies them into a waiting end so that the check above can
  // recognise the disk.
  diskPath_ = disk.path;
  diskVolume_ = disk.volume;
  return Transaction([&]() -> CollectionFailure {
    Statement& placed = statements_->disk;
    placed.BindBlob(1, disk.path).BindInt(2, disk.volume).BindInt(3, disk.volumes);
    placed.BindText(4, disk.form).BindInt(5, static_cast<std::int64_t>(disk.size));
    placed.BindInt(6, disk.mtimeNs).BindText(7, disk.fingerprint).BindBlob(8, disk.label);
    placed.BindText(9, disk.readAt.empty() ? UtcNow() : disk.readAt);
    if (placed.Step()) disk_ = placed.Int(0);
    CollectionFailure failure = placed.failure();
    // Reset before the transaction goes on: SQLite refuses to commit while a writing statement
    // still stands on a row.
    placed.Reset();
    if (failure) return failure;
    if (start == DiskStart::kAnew) {
      // Deleting the old unfinished row also drops any write noted in it; a fresh row without a
      // note is inserted below.
      statements_->finished.BindInt(1, disk_);
      if ((failure = statements_->finished.Run())) return failure;
      // In this order rows go before the rows they name: lines name members, members an archive,
      // archives a directory.
      for (Statement* clear : {&statements_->clearLines, &statements_->clearMembers,
                               &statements_->clearArchives, &statements_->clearDirectories}) {
        clear->BindInt(1, disk_);
        if ((failure = clear->Run())) return failure;
      }
    }
    // On a resume the row is usually there already, and OR IGNORE leaves it as it is, with the
    // pending note that is read next.
    statements_->unfinished.BindInt(1, disk_);
    if ((failure = statements_->unfinished.Run())) return failure;
    Statement& s = statements_->progress;
    s.BindInt(1, disk_);
    if (s.Step()) {
      progress.archivesDone = s.Int(0);
      nextLine_ = s.Int(1);
      // One column answers for all three: the note's offset, length and hash are set together and
      // cleared together.
      if (!s.IsNull(2)) {
        progress.pending = PendingWrite{s.Int(2), s.Int(3), s.Bytes(4)};
      }
    }
    failure = s.failure();
    s.Reset();
    return failure;
  });
}

CollectionFailure ArchiveLedger::NotePending(const PendingWrite& write) {
  return Commit({}, write);
}

// Insert moves nextLine_ on as it goes, so a rollback has to take it back too. From 40, an archive
// of 12 lines makes it 52; if the next archive then fails, both are undone and numbering resumes
// at 40.
CollectionFailure ArchiveLedger::Commit(const std::vector<ArchiveRows>& recorded,
                                        const std::optional<PendingWrite>& next) {
  const std::int64_t lines = nextLine_;
  CollectionFailure failure = Transaction([&] { return Insert(recorded, next); });
  if (failure) nextLine_ = lines;
  return failure;
}

CollectionFailure ArchiveLedger::Insert(const std::vector<ArchiveRows>& recorded,
                                        const std::optional<PendingWrite>& next) {
  for (const ArchiveRows& rows : recorded) {
    if (CollectionFailure failure = InsertRows(rows)) return failure;
    // Moved only after the archive's rows are in, since InsertRows numbers line i as nextLine_ +
    // i.
    nextLine_ += static_cast<std::int64_t>(rows.lines.size());
  }
  if (!next) {
    // With neither rows nor a next write there is nothing to settle, and a note already standing
    // is left alone.
    if (recorded.empty()) return {};
    statements_->clearPending.BindInt(1, disk_);
    return statements_->clearPending.Run();
  }
  // No clearing is needed first: a disk has one note, and the new one overwrites it.
  Statement& s = statements_->pending;
  s.BindInt(1, disk_).BindInt(2, next->offset).BindInt(3, next->length);
  s.BindText(4, next->hash);
  return s.Run();
}

// Finds the directory's row on the current disk, or inserts it, so that archives of one directory
// share a row.
CollectionFailure ArchiveLedger::DirectoryId(const std::string& dosPath, RowId& id) {
  Statement& find = statements_->findDirectory;
  find.BindInt(1, disk_).BindBlob(2, dosPath);
  const bool found = find.Step();
  if (found) id = find.Int(0);
  CollectionFailure failure = find.failure();
  find.Reset();
  if (failure || found) return failure;
  statements_->directory.BindInt(1, disk_).BindBlob(2, dosPath);
  if ((failure = statements_->directory.Run())) return failure;
  // Read straight after the insert, since the next insert on this connection replaces it.
  id = sqlite3_last_insert_rowid(collection_.connection());
  return {};
}

namespace {

// The gap as the integer 0 when it is the percentage saved (no bytes on
// disk), else as its bytes.
void BindGap(Statement& s, int index, const MemberRecord& member, const std::string& gap) {
  // The stored type tells the two apart: an integer 0 stands for the percentage, while a gap whose
  // text is "0" stays a blob.
  if (gap == SavedPercent(member.originalSize, member.packedSize)) {
    s.BindInt(index, 0);
  } else {
    s.BindBlob(index, gap);
  }
}

// Each line's parts when it is rebuilt from its member, and the archive's
// part of them all: that of its first line so made.
std::vector<std::optional<LineParts>> PartsOf(const ArchiveRows& rows, std::string& middle) {
  std::vector<std::optional<LineParts>> parts;
  middle.clear();
  // Stops at the shorter of the two lists, so the result can have fewer entries than there are
  // members; InsertRows checks for that.
  for (std::size_t i = 0; i < rows.lines.size() && i < rows.members.size(); ++i) {
    const MemberRecord& m = rows.members[i];
    parts.push_back(SplitLine(rows.lines[i], m.shortName, m.originalSize, m.packedSize,
                              StampValue(m.stamp), middle));
    // The first middle that is not empty is kept and handed to SplitLine for the lines after it.
    if (parts.back() && middle.empty()) middle = parts.back()->middle;
  }
  return parts;
}

}  // namespace

// Writes the directory, the archive, then each member with its line, because each row needs the id
// of the one before. It reads nextLine_ but leaves moving it to Insert.
CollectionFailure ArchiveLedger::InsertRows(const ArchiveRows& rows) {
  std::string middle;
  const std::vector<std::optional<LineParts>> parts = PartsOf(rows, middle);
  RowId directory = 0;
  if (CollectionFailure failure = DirectoryId(rows.directory, directory)) return failure;
  Statement& a = statements_->archive;
  a.BindInt(1, disk_).BindInt(2, directory).BindBlob(3, rows.archive.dosPath);
  a.BindBlob(4, rows.archive.hostPath).BindText(5, rows.archive.format);
  a.BindInt(6, static_cast<std::int64_t>(rows.archive.size));
  a.BindInt(7, StampValue(rows.archive.stamp));
  a.BindInt(8, rows.archive.damage == Damage::kDamaged ? 1 : 0);
  // No line gave a middle, which is recorded as NULL and not as an empty blob.
  if (middle.empty()) {
    a.BindNull(9);
  } else {
    a.BindBlob(9, middle);
  }
  if (CollectionFailure failure = a.Run()) return failure;
  const RowId archive = sqlite3_last_insert_rowid(collection_.connection());
  // Filled as the members go in, so that a nested member finds the row of the one that holds it.
  std::vector<RowId> ids(rows.members.size());
  for (std::size_t i = 0; i < rows.members.size(); ++i) {
    const MemberRecord& member = rows.members[i];
    Statement& s = statements_->member;
    s.BindInt(1, archive).BindOptionalInt(2, ParentRow(rows, i, ids));
    s.BindInt(3, static_cast<std::int64_t>(i));
    s.BindBlob(4, member.storedName);
    BindShortName(s, 5, member);
    s.BindInt(6, static_cast<std::int64_t>(member.packedSize));
    s.BindInt(7, static_cast<std::int64_t>(member.originalSize));
    s.BindInt(8, member.methodNumber).BindText(9, member.method).BindInt(10, member.crc);
    s.BindInt(11, member.crcBits).BindInt(12, StampValue(member.stamp));
    s.BindInt(13, member.attributes).BindOptionalText(14, member.verdict);
    // A rebuilt line is kept as its number and gap in the member's row. Any other line is stored
    // as text below, and the member's two columns are NULL.
    const bool rebuilt = i < parts.size() && parts[i];
    const std::int64_t sequence = nextLine_ + static_cast<std::int64_t>(i);
    if (rebuilt) {
      s.BindInt(15, sequence);
      BindGap(s, 16, member, parts[i]->gap);
    } else {
      s.BindNull(15).BindNull(16);
    }
    if (CollectionFailure failure = s.Run()) return failure;
    ids[i] = sqlite3_last_insert_rowid(collection_.connection());
    // A member past the end of `lines` has no line to store.
    if (rebuilt || i >= rows.lines.size()) continue;
    Statement& l = statements_->line;
    l.BindInt(1, disk_).BindInt(2, sequence);
    l.BindInt(3, ids[i]).BindBlob(4, rows.lines[i]);
    if (CollectionFailure failure = l.Run()) return failure;
  }
  return {};
}

std::optional<RowId> ParentRow(const ArchiveRows& rows, std::size_t member,
                               const std::vector<RowId>& ids) {
  // A place is used only if it comes before the member, as its row is then already in `ids`. With
  // parents {none, 0} and member 0 given row 71, member 1 gets 71; a place pointing at itself or
  // further on falls back to the member's own parent.
  if (member < rows.parents.size() && rows.parents[member] && *rows.parents[member] < member &&
      *rows.parents[member] < ids.size()) {
    return ids[*rows.parents[member]];
  }
  return rows.members[member].parent;
}

CollectionFailure ArchiveLedger::RecordArchive(const ArchiveRows& rows) {
  return Commit({rows}, std::nullopt);
}

CollectionFailure ArchiveLedger::FinishDisk(Wholeness whole, std::string_view problems,
                                            std::string_view label,
                                            const std::vector<ArchiveRows>& recorded,
                                            FinishCommit when) {
  // A copy of all that the end needs, since the next StartDisk replaces the current disk and its
  // line number while this one may still wait.
  Finished finished{
      disk_,   diskPath_, diskVolume_, nextLine_, whole, std::string(problems), std::string(label),
      recorded};
  // This commits the one disk alone; ends that already wait go on waiting.
  if (when == FinishCommit::kNow) {
    const std::int64_t lines = nextLine_;
    CollectionFailure failure = Transaction([&] { return Finish(finished); });
    if (failure) nextLine_ = lines;
    return failure;
  }
  // The wait is measured from the first end in the list, not from the latest.
  if (finished_.empty()) firstFinished_ = std::chrono::steady_clock::now();
  for (const ArchiveRows& rows : recorded) finishedMembers_ += rows.members.size();
  finished_.push_back(std::move(finished));
  // Either limit commits every waiting end, this one included: 60000 members waiting and a disk of
  // 50000 make 110000, past the limit. The clock is read as a disk ends; no timer runs between.
  if (finishedMembers_ < kFinishedMembers &&
      std::chrono::steady_clock::now() - firstFinished_ < kFinishedWait) {
    return {};
  }
  return CommitFinished();
}

// Ends all the waiting disks in one transaction, so that one failure undoes them all. The list is
// then kept, and a later call tries them again.
CollectionFailure ArchiveLedger::CommitFinished() {
  if (finished_.empty()) return {};
  const RowId disk = disk_;
  const std::int64_t lines = nextLine_;
  CollectionFailure failure = Transaction([&]() -> CollectionFailure {
    for (const Finished& finished : finished_) {
      if (CollectionFailure ended = Finish(finished)) return ended;
    }
    return {};
  });
  // Finish made each waiting disk the current one. The disk being read now gets its place back,
  // whether the commit succeeded or not.
  disk_ = disk;
  nextLine_ = lines;
  if (!failure) {
    finished_.clear();
    finishedMembers_ = 0;
  }
  return failure;
}

CollectionFailure ArchiveLedger::Finish(const Finished& finished) {
  // Insert writes for the current disk, so the waiting disk and its own line number are put in
  // place first.
  disk_ = finished.disk;
  nextLine_ = finished.nextLine;
  if (CollectionFailure inserted = Insert(finished.recorded, std::nullopt)) return inserted;
  Statement& s = statements_->finish;
  s.BindInt(1, disk_).BindInt(2, finished.whole == Wholeness::kWhole ? 1 : 0);
  s.BindText(3, finished.problems).BindBlob(4, finished.label);
  if (CollectionFailure ended = s.Run()) return ended;
  // Removes the mark together with the note of the last write. As this shares the transaction with
  // the rows and the outcome, the disk is seen either as unfinished or as ended with all its rows.
  statements_->finished.BindInt(1, disk_);
  return statements_->finished.Run();
}

}  // namespace mirnovet
