// A disk's rows written archive by archive or a group of archives at a
// time, in short transactions, so that a run killed on the way resumes
// after the last archive recorded, and a kill between a catalogue write and
// its archives' rows can be told from one before the write (the pending
// write, noted first). Transactions are short: runs side by side on one
// collection take its lock in turn.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "collection/collection_database.h"
#include "collection/collection_records.h"

namespace mirnovet {

class Statement;

// Where a disk stands in the collection before it is read.
enum class DiskState : std::uint8_t {
  kAbsent,            // never read
  kWhole,             // read to its end without a problem
  kReadWithProblems,  // read to its end with problems: read again
  kUnfinished,        // begun and never ended: resumed
};

struct DiskStanding {
  DiskState state = DiskState::kAbsent;
  std::string fingerprint;
};

DiskStanding StandingOf(Collection& collection, const std::string& path, int volume,
                        CollectionFailure& failure);

// One recorded volume of a disk's path: which (from 1) of how many.
struct VolumeStanding {
  int volume = 0;
  int volumes = 0;
  DiskStanding standing;
};

// The volumes recorded of disks' paths, asked path after path through one
// prepared statement.
class RecordedVolumes {
 public:
  // `collection` must outlive this.
  explicit RecordedVolumes(Collection& collection);
  ~RecordedVolumes();

  // Every volume recorded of the disk at `path`, in the order of their
  // number.
  std::vector<VolumeStanding> Of(const std::string& path, CollectionFailure& failure);

 private:
  std::unique_ptr<Statement> statement_;
};

// A catalogue write noted before it is made.
struct PendingWrite {
  std::int64_t offset = 0;  // the catalogue's length before the write
  std::int64_t length = 0;  // its bytes
  std::string hash;         // FNV-1a 64 of them, 16 hexadecimal digits
};

// What is recorded of a disk being resumed.
struct DiskProgress {
  std::int64_t archivesDone = 0;
  std::optional<PendingWrite> pending;
};

enum class DiskStart : std::uint8_t {
  kAnew,    // what the disk held before goes
  kResume,  // its rows stay, and more are added after them
};

// One archive's rows: its directory (by DOS path), itself, its members and
// their catalogue lines (line i is member i's, without CR LF).
struct ArchiveRows {
  std::string directory;
  ArchiveRecord archive;
  std::vector<MemberRecord> members;
  std::vector<std::string> lines;
  // parents[i]: for a member found inside another (a nested one), the
  // place in `members` of that one, which comes before it; recorded as its
  // `parent`. Members past the vector's end, or without one, have none.
  std::vector<std::optional<std::size_t>> parents;
};

// The row of `member`'s parent: of its place in rows.parents, `ids` the
// rows the members before it were given; else the member's own `parent`.
std::optional<RowId> ParentRow(const ArchiveRows& rows, std::size_t member,
                               const std::vector<RowId>& ids);

// When a disk's end is committed.
enum class FinishCommit : std::uint8_t {
  kNow,  // before FinishDisk returns
  // With the ends of the disks after it (CommitFinished), within
  // kFinishedWait: a stack of small disks costs one commit of rows for many
  // disks, each of which touches pages all over the indexes. Till then the
  // disk is unfinished, its last write noted: a run killed meanwhile finds
  // that write in the catalogue and records the disk without writing again.
  kWithLater,
};

// How long, and for how many members, disks' ends wait to be committed
// together.
inline constexpr std::chrono::seconds kFinishedWait{2};
inline constexpr std::size_t kFinishedMembers = 100000;

class ArchiveLedger {
 public:
  // `collection` must outlive the ledger.
  explicit ArchiveLedger(Collection& collection);
  ~ArchiveLedger();

  Collection& collection() { return collection_; }

  // Records `disk` as begun (unfinished) and gives what it holds already.
  CollectionFailure StartDisk(const DiskRecord& disk, DiskStart start, DiskProgress& progress);
  // Commits the note of the write about to be made.
  CollectionFailure NotePending(const PendingWrite& write);
  // Commits the archive's rows, and clears the note.
  CollectionFailure RecordArchive(const ArchiveRows& rows);
  // Both in one transaction, for one commit an archive: the rows of the
  // archives written since the last commit (the note cleared), then the
  // note of the next write, if any.
  CollectionFailure Commit(const std::vector<ArchiveRows>& recorded,
                           const std::optional<PendingWrite>& next);
  // The disk was read to its end: it is finished, whole or not, with the
  // rows of the archives written since the last commit; with kWithLater
  // perhaps not yet committed (see FinishCommit).
  CollectionFailure FinishDisk(Wholeness whole, std::string_view problems, std::string_view label,
                               const std::vector<ArchiveRows>& recorded = {},
                               FinishCommit when = FinishCommit::kNow);
  // Commits the ends of the disks that wait (FinishCommit::kWithLater).
  CollectionFailure CommitFinished();

 private:
  struct Statements;

  CollectionFailure Transaction(const std::function<CollectionFailure()>& body);
  CollectionFailure DirectoryId(const std::string& dosPath, RowId& id);
  CollectionFailure InsertRows(const ArchiveRows& rows);
  CollectionFailure Insert(const std::vector<ArchiveRows>& recorded,
                           const std::optional<PendingWrite>& next);

  // A disk's end that waits to be committed.
  struct Finished {
    RowId disk = 0;
    std::string path;
    int volume = 0;
    std::int64_t nextLine = 0;
    Wholeness whole = Wholeness::kWhole;
    std::string problems;
    std::string label;
    std::vector<ArchiveRows> recorded;
  };

  CollectionFailure Finish(const Finished& finished);

  Collection& collection_;
  std::unique_ptr<Statements> statements_;
  RowId disk_ = 0;
  std::string diskPath_;
  int diskVolume_ = 0;
  std::int64_t nextLine_ = 0;
  std::vector<Finished> finished_;
  std::size_t finishedMembers_ = 0;
  std::chrono::steady_clock::time_point firstFinished_;
};

// FNV-1a 64 of `bytes` in 16 hexadecimal digits.
std::string PendingWriteHash(std::string_view bytes);

}  // namespace mirnovet
