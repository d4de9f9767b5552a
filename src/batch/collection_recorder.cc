// A batch run's findings recorded in the collection a group of archives at
// a time, each group's catalogue write noted before it is made.
#include "batch/collection_recorder.h"

#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "batch/disk_findings.h"
#include "catalogue/archive_member_rows.h"
#include "collection/disk_fingerprint.h"
#include "collection/disk_writer.h"
#include "collection/noted_write.h"
#include "platform/process/write_all.h"

namespace mirnovet {

// Turns the walk of a disk into rows for the collection and lines for the catalogue, or into JSON
// at the disk's end. The walk's callbacks gather problems, verdicts and parents, AppendRecord
// holds the lines, EndArchive makes rows of them, and WriteGroup commits the note before the lines
// go to inner_. BeginDisk comes first for each disk, as it clears the last one's state, and
// ForwardTo before the walk, whose callbacks pass on through findings_. JsonLinesOutput gathers
// bytes by itself; its destructor lets go of the lock but writes nothing, so Flush must come
// before it.
JsonLinesOutput::~JsonLinesOutput() {
  Unlock();
}

// True can mean only that the bytes were gathered: below 64 KiB nothing is written, and a failure
// shows in the later Write or Flush that does the writing.
bool JsonLinesOutput::Write(std::string_view bytes) {
  pending_ += bytes;
  return pending_.size() < (std::size_t{64} << 10) || WriteOut();
}

// The lock is let go even when the write failed, so that other runs do not wait on this one.
bool JsonLinesOutput::Flush() {
  const bool written = pending_.empty() || WriteOut();
  Unlock();
  return written;
}

bool JsonLinesOutput::Lock() {
  struct stat facts {};
  // A pipe or terminal has no end to mend and is written without a lock; locked_ stays false for
  // it, so Unlock does nothing there.
  if (locked_ || ::fstat(descriptor_, &facts) != 0 || !S_ISREG(facts.st_mode)) return true;
  if (::flock(descriptor_, LOCK_EX | LOCK_NB) != 0) {
    if (errno != EWOULDBLOCK) return false;
    // Told once, before the blocking wait; a signal that interrupts the wait only starts it again.
    if (lockWait_) lockWait_();
    while (::flock(descriptor_, LOCK_EX) != 0) {
      if (errno != EINTR) return false;
    }
  }
  // Set before the file's end is mended: should that write fail, Unlock still knows there is a
  // lock to release.
  locked_ = true;
  // Looked at under the lock, where no other run is writing: a last line
  // without its end was cut by a kill, and is ended so that it stays one
  // line of its own.
  char last = '\n';
  // The size is asked for again because another run may have added lines during the wait. With 100
  // bytes the last is read at offset 99; an empty file has none. If the read fails, `last` keeps
  // its '\n' and nothing is added.
  if (::fstat(descriptor_, &facts) == 0 && facts.st_size > 0 &&
      ::pread(descriptor_, &last, 1, facts.st_size - 1) == 1 && last != '\n') {
    return WriteAll(descriptor_, "\n") == 0;
  }
  return true;
}

void JsonLinesOutput::Unlock() {
  if (!locked_) return;
  ::flock(descriptor_, LOCK_UN);
  locked_ = false;
}

bool JsonLinesOutput::WriteOut() {
  const bool written = Lock() && WriteAll(descriptor_, pending_) == 0;
  // The gathered bytes are dropped whether or not they went out, so the false returned is the only
  // sign of lost lines: a Flush after it finds nothing pending and returns true.
  pending_.clear();
  return written;
}

std::size_t UnchangedWholeVolumes(RecordedVolumes& volumesOf, const std::string& path) {
  CollectionFailure failure;
  const std::vector<VolumeStanding> recorded = volumesOf.Of(path, failure);
  if (failure || recorded.empty()) return 0;
  const auto volumes = static_cast<std::size_t>(recorded.front().volumes);
  // There must be one row for each volume, numbered in order: for three volumes, rows 1, 2, 3,
  // each saying 3. Two rows of three, or a volume not whole, gives 0, and the disk is not passed
  // by.
  if (recorded.size() != volumes) return 0;
  for (std::size_t i = 0; i < volumes; ++i) {
    const VolumeStanding& one = recorded[i];
    if (one.volume != static_cast<int>(i) + 1 || one.volumes != recorded.front().volumes ||
        one.standing.state != DiskState::kWhole) {
      return 0;
    }
  }
  // Only a disk recorded whole is worth its fingerprint.
  DiskRecord now;
  now.path = path;
  if (DescribeDiskFile(now)) return 0;
  // The path is described once and compared with every volume's row, since the volumes share one
  // file but may have been recorded at different times.
  for (const VolumeStanding& one : recorded) {
    if (!SameDisk(one.standing.fingerprint, now.fingerprint, path)) return 0;
  }
  return volumes;
}

CollectionFailure PlanDisk(Collection* collection, const DiskReference& disk, std::size_t volumes,
                           Again again, DiskAtStart& start) {
  DiskRecord& record = start.record;
  record.path = disk.path;
  // The reference counts volumes from 0 and the collection from 1: volume 0 is recorded as 1.
  record.volume = static_cast<int>(disk.volume) + 1;
  record.volumes = static_cast<int>(volumes);
  CollectionFailure failure = DescribeDiskFile(record);
  if (failure) return failure;
  start.plan = DiskPlan::kRead;
  if (!collection) return {};
  const DiskStanding standing = StandingOf(*collection, record.path, record.volume, failure);
  if (failure) return failure;
  // For an absent disk this result is not used; in the other states a changed fingerprint
  // outweighs `again` and gives kChanged.
  const bool same = SameDisk(standing.fingerprint, record.fingerprint, disk.path);
  switch (standing.state) {
    case DiskState::kAbsent:
      start.plan = DiskPlan::kRead;
      break;
    case DiskState::kWhole:
      start.plan = !same                            ? DiskPlan::kChanged
                   : again == Again::kReadEveryDisk ? DiskPlan::kRead
                                                    : DiskPlan::kSkip;
      break;
    case DiskState::kReadWithProblems:
      // A disk read with problems is never skipped, even when unchanged: it is read anew each
      // time, whatever `again` says.
      start.plan = same ? DiskPlan::kRead : DiskPlan::kChanged;
      break;
    case DiskState::kUnfinished:
      start.plan = !same                            ? DiskPlan::kChanged
                   : again == Again::kReadEveryDisk ? DiskPlan::kRead
                                                    : DiskPlan::kResume;
      break;
  }
  return {};
}

// Exactly one of ledger_ and json_ is set, by the constructor chosen; the methods test json_ to
// tell the two modes apart.
CollectionRecorder::CollectionRecorder(ArchiveLedger& ledger, CatalogueSink& inner,
                                       std::string catalogue, const Drives& drives,
                                       ArchiveFormats formats)
    : ledger_(&ledger),
      inner_(inner),
      catalogue_(std::move(catalogue)),
      drives_(drives),
      formats_(formats) {}

CollectionRecorder::CollectionRecorder(CollectionSink& json, CatalogueSink& inner,
                                       const Drives& drives, ArchiveFormats formats)
    : json_(&json), inner_(inner), drives_(drives), formats_(formats) {}

CollectionFailure CollectionRecorder::BeginDisk(const DiskAtStart& start) {
  archiveNumber_ = 0;
  label_.clear();
  problems_.clear();
  held_.clear();
  disk_ = start.record;
  diskRows_.clear();
  written_.clear();
  group_.clear();
  groupRecords_.clear();
  groupBytes_.clear();
  // There is no ledger in JSON mode, so this return must stay ahead of StartDisk. Otherwise
  // StartDisk fills progress_, which decides what Skipping passes by and whether a noted write is
  // looked for.
  if (json_) return {};
  const DiskStart how = start.plan == DiskPlan::kResume ? DiskStart::kResume : DiskStart::kAnew;
  failure_ = ledger_->StartDisk(start.record, how, progress_);
  return failure_;
}

CollectionFailure CollectionRecorder::FinishDisk() {
  if (failure_) return failure_;
  // Usually EndDisk has already emptied the group. When WriteGroup fails without setting failure_,
  // it was inner_ that refused the lines, and a failure is made here so that the disk is not
  // recorded as finished.
  if (!group_.empty() && !WriteGroup() && !failure_) {
    failure_ = {CollectionError::kInputError, 0, "the disk's last lines were not written"};
  }
  if (failure_) return failure_;
  const Wholeness whole = problems_.empty() ? Wholeness::kWhole : Wholeness::kNotWhole;
  // written_ still holds the rows of the last group, which no later note will carry; they go in
  // with the disk's end.
  failure_ =
      json_ ? WriteJson()
            : ledger_->FinishDisk(whole, problems_, label_, written_, FinishCommit::kWithLater);
  written_.clear();
  return failure_;
}

CollectionFailure CollectionRecorder::WriteJson() {
  disk_.label = label_;
  if (disk_.readAt.empty()) disk_.readAt = UtcNow();
  if (CollectionFailure failure = json_->BeginDisk(disk_)) return failure;
  std::string directory;
  RowId directoryId = 0;
  for (const ArchiveRows& rows : diskRows_) {
    CollectionFailure failure;
    // A directory is added when it differs from the one before: archives in A, A, B add two, while
    // A, B, A would add three. The id 0 makes the first archive add its own, even if its name is
    // empty.
    if (directoryId == 0 || rows.directory != directory) {
      directory = rows.directory;
      if ((failure = json_->AddDirectory(DirectoryRecord{directory}, directoryId))) return failure;
    }
    RowId archive = 0;
    if ((failure = json_->AddArchive(directoryId, rows.archive, archive))) return failure;
    std::vector<RowId> ids(rows.members.size());
    for (std::size_t i = 0; i < rows.members.size(); ++i) {
      RowId& member = ids[i];
      // ids holds the row ids given so far, with 0 for this member and those after it, so members
      // have to be added in order. The rows are const, hence a copy, made only where the parent
      // differs.
      const std::optional<RowId> parent = ParentRow(rows, i, ids);
      if (parent != rows.members[i].parent) {
        MemberRecord nested = rows.members[i];
        nested.parent = parent;
        failure = json_->AddMember(archive, nested, member);
      } else {
        failure = json_->AddMember(archive, rows.members[i], member);
      }
      if (failure) return failure;
      if (i < rows.lines.size() && (failure = json_->AddLine(rows.lines[i], member))) {
        return failure;
      }
    }
  }
  const Wholeness whole = problems_.empty() ? Wholeness::kWhole : Wholeness::kNotWhole;
  return json_->EndDisk(whole, problems_);
}

void CollectionRecorder::Problem(std::string where, const WalkProblem& problem) {
  // The text does more than inform: if problems_ is not empty at the disk's end, the disk is
  // recorded as not whole.
  problems_ += where + ": " + DescribeWalkProblem(problem) + "\n";
}

WalkOn CollectionRecorder::OnDirectoryTrouble(const std::string& dosDirectory,
                                              const WalkProblem& problem) {
  Problem(dosDirectory, problem);
  return findings_->OnDirectoryTrouble(dosDirectory, problem);
}

void CollectionRecorder::OnVolume(std::string_view label) {
  label_ = CollectionLabel(label);
  findings_->OnVolume(label);
}

WalkOn CollectionRecorder::OnArchive(const ArchiveLine& archive, std::string_view archivePath) {
  // Counted for passed-by archives too, as Skipping compares this number with archivesDone: with 5
  // done, archives 1 to 5 are passed by and the 6th is the first recorded.
  ++archiveNumber_;
  archivePath_ = archivePath;
  held_.clear();
  verdicts_.clear();
  parents_.clear();
  archiveTrouble_ = false;
  return findings_->OnArchive(archive, archivePath);
}

void CollectionRecorder::OnMemberProblem(std::string_view archivePath,
                                         const MemberProblem& problem) {
  if (Skipping()) return;
  problems_ += std::string(archivePath) + ": " + DescribeMemberProblemLine(problem) + "\n";
  findings_->OnMemberProblem(archivePath, problem);
}

void CollectionRecorder::OnMemberVerdict(std::string_view archivePath,
                                         const MemberVerdict& verdict) {
  if (Skipping()) return;
  if (verdict.line >= verdicts_.size()) verdicts_.resize(verdict.line + 1);
  verdicts_[verdict.line] = DescribeMemberVerdict(verdict);
  findings_->OnMemberVerdict(archivePath, verdict);
}

void CollectionRecorder::OnNestedMember(std::string_view archivePath, const NestedPlace& place) {
  if (Skipping()) return;
  if (place.line >= parents_.size()) parents_.resize(place.line + 1);
  parents_[place.line] = place.parentLine;
  findings_->OnNestedMember(archivePath, place);
}

void CollectionRecorder::OnRecord(const CatalogRecord& record) {
  if (Skipping()) return;
  // Nothing is held here; a record gets into held_ only through AppendRecord.
  findings_->OnRecord(record);
}

WalkOn CollectionRecorder::OnArchiveEnd(std::string_view archivePath, const WalkProblem& problem) {
  // EndArchive reads this flag to mark the rows damaged, so it is set before the end is passed on.
  archiveTrouble_ = problem.fault != WalkFault::kNone;
  if (archiveTrouble_ && !Skipping()) Problem(std::string(archivePath), problem);
  return findings_->OnArchiveEnd(archivePath, problem);
}

WalkOn CollectionRecorder::OnDirectoryEnd(const std::string& dosDirectory, DirectoryEnd end,
                                          std::size_t archives) {
  if (end != DirectoryEnd::kSummary) {
    problems_ += dosDirectory + ": its listing ended early\n";
  }
  return findings_->OnDirectoryEnd(dosDirectory, end, archives);
}

void CollectionRecorder::AppendRecord(const CatalogRecord& record) {
  HeldRecord& held = held_.emplace_back();
  // The order here must match the order in which EndArchive and WriteGroup build a CatalogRecord
  // from the fields. The text is copied into strings because it is used long after this call.
  const std::string_view fields[8] = {
      record.fileName,      record.archiveName,   record.volumeLabel, record.columns13to21,
      record.columns34to40, record.columns44to47, record.date,        record.time};
  for (int i = 0; i < 8; ++i) held.fields[i] = fields[i];
}

bool CollectionRecorder::Fail(const CollectionFailure& failure) {
  failure_ = failure;
  failureText_ = "the collection: " + DescribeCollectionFailure(failure);
  return false;
}

bool CollectionRecorder::AlreadyWritten(std::string_view bytes) const {
  return progress_.pending && !catalogue_.empty() &&
         NotedWriteMade(catalogue_, *progress_.pending, bytes);
}

bool CollectionRecorder::EndArchive() {
  if (failure_) return false;
  if (Skipping()) return true;
  ArchiveRows rows;
  std::vector<std::string> names;
  // The time limit runs from the group's first archive, not from the last write.
  if (group_.empty()) groupStart_ = std::chrono::steady_clock::now();
  for (HeldRecord& held : held_) {
    const CatalogRecord record{held.fields[0], held.fields[1], held.fields[2], held.fields[3],
                               held.fields[4], held.fields[5], held.fields[6], held.fields[7]};
    rows.lines.push_back(FormatCatalogRecord(record));
    groupBytes_ += rows.lines.back();
    groupBytes_ += kCatalogueLineEnd;
    names.emplace_back(record.fileName);
    // Moved last, once the line and the name have been taken from the strings.
    if (!json_) groupRecords_.push_back(std::move(held));
  }
  held_.clear();
  // This replaces `rows` as a whole, so verdicts and parents can be put in only after it.
  rows = ArchiveRowsFor(drives_, archivePath_, formats_, std::move(rows.lines), names,
                        archiveTrouble_ ? Damage::kDamaged : Damage::kIntact);
  for (std::size_t i = 0; i < verdicts_.size() && i < rows.members.size(); ++i) {
    rows.members[i].verdict = std::move(verdicts_[i]);
  }
  rows.parents = std::move(parents_);
  if (json_) {
    // In JSON mode the catalogue bytes are not wanted, and group_ stays empty, which keeps
    // FinishDisk away from WriteGroup and the ledger.
    groupBytes_.clear();
    diskRows_.push_back(std::move(rows));
    return true;
  }
  group_.push_back(std::move(rows));
  return !GroupFull() || WriteGroup();
}

bool CollectionRecorder::EndDisk() {
  if (failure_) return false;
  return (json_ || WriteGroup()) && inner_.EndDisk();
}

bool CollectionRecorder::GroupFull() const {
  // A resumed disk's first group ends where the noted write ended, so that
  // its lines can be looked for as they were written.
  if (progress_.pending) {
    // The usual limits are set aside meanwhile, as a group cut by time would not match the note.
    // For a noted length of 300, archives of 120, 100 and 80 bytes close the group at the third.
    return static_cast<std::int64_t>(groupBytes_.size()) >= progress_.pending->length;
  }
  return groupBytes_.size() >= kRecordGroupBytes || group_.size() >= kRecordGroupArchives ||
         std::chrono::steady_clock::now() - groupStart_ >= kRecordGroupTime;
}

bool CollectionRecorder::WriteGroup() {
  const bool writeNeeded = !groupBytes_.empty() && !AlreadyWritten(groupBytes_);
  // The note serves one group only: it is cleared after the lookup, and later groups follow the
  // usual limits.
  progress_.pending.reset();
  if (writeNeeded) {
    struct stat facts {};
    PendingWrite write;
    write.offset = catalogue_.empty() || ::stat(catalogue_.c_str(), &facts) != 0
                       ? 0
                       : static_cast<std::int64_t>(facts.st_size);
    write.length = static_cast<std::int64_t>(groupBytes_.size());
    write.hash = PendingWriteHash(groupBytes_);
    // One commit: the groups written before this one, and this one's
    // note; then its lines go out in one write, and its rows wait for the
    // next commit.
    if (CollectionFailure failure = ledger_->Commit(written_, write)) return Fail(failure);
    // Cleared only once the commit has succeeded; rows left here would be recorded again with the
    // next one.
    written_.clear();
    for (const HeldRecord& held : groupRecords_) {
      inner_.AppendRecord(CatalogRecord{held.fields[0], held.fields[1], held.fields[2],
                                        held.fields[3], held.fields[4], held.fields[5],
                                        held.fields[6], held.fields[7]});
    }
    // Every line is given before the first archive's end, so that the
    // catalogue writes the group at once, never in two writes.
    for (std::size_t i = 0; i < group_.size(); ++i) {
      if (!inner_.EndArchive()) return false;
    }
    // Makes inner_ send out what it holds now, though the disk may go on: the next commit records
    // these rows as written.
    if (!inner_.EndDisk()) return false;
  }
  // Reached also when the lines were found already in the catalogue, or when the archives had
  // none: their rows still have to be recorded.
  for (ArchiveRows& rows : group_) written_.push_back(std::move(rows));
  group_.clear();
  groupRecords_.clear();
  groupBytes_.clear();
  return true;
}

const std::string& CollectionRecorder::Failure() const {
  return failure_ ? failureText_ : inner_.Failure();
}

}  // namespace mirnovet
