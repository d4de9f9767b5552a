// The interactive run's archives recorded one by one.
#include "catalogue/disk_recording.h"

#include <sys/stat.h>

#include "catalogue/archive_member_rows.h"
#include "collection/disk_fingerprint.h"
#include "collection/noted_write.h"

namespace mirnovet {
namespace {

// What a disk standing so in the collection, now as `disk` is, comes
// to: the same as a batch run makes of it.
RecordingStart StartFor(const DiskStanding& standing, const DiskRecord& disk,
                        RecordedDisks recorded) {
  const bool same = SameDisk(standing.fingerprint, disk.fingerprint, disk.path);
  const bool again = recorded == RecordedDisks::kCatalogueAgain;
  switch (standing.state) {
    case DiskState::kAbsent:
      return RecordingStart::kNew;
    case DiskState::kWhole:
      return !same   ? RecordingStart::kChanged
             : again ? RecordingStart::kNew
                     : RecordingStart::kPassedBy;
    case DiskState::kReadWithProblems:
      return same ? RecordingStart::kNew : RecordingStart::kChanged;
    case DiskState::kUnfinished:
      return !same   ? RecordingStart::kChanged
             : again ? RecordingStart::kNew
                     : RecordingStart::kResumed;
  }
  return RecordingStart::kNew;
}

}  // namespace

CollectionFailure DiskRecording::Begin(const std::string& diskPath, int volume, int volumes,
                                       RecordingStart& start) {
  DiskRecord disk;
  disk.path = diskPath;
  disk.volume = volume;
  disk.volumes = volumes;
  if (CollectionFailure failure = DescribeDiskFile(disk)) return failure;
  CollectionFailure failure;
  const DiskStanding standing = StandingOf(ledger_.collection(), diskPath, volume, failure);
  if (failure) return failure;
  start = StartFor(standing, disk, recorded_);
  archiveNumber_ = 0;
  progress_ = {};
  notedRest_.reset();
  keptNote_.reset();
  if (start == RecordingStart::kPassedBy) return {};
  const DiskStart how = start == RecordingStart::kResumed ? DiskStart::kResume : DiskStart::kAnew;
  return ledger_.StartDisk(disk, how, progress_);
}

void DiskRecording::OnArchive(std::string_view archivePath) {
  ++archiveNumber_;
  archivePath_ = archivePath;
  lines_.clear();
  names_.clear();
  verdicts_.clear();
  parents_.clear();
}

void DiskRecording::OnMemberProblem(const std::string& reason) {
  if (RecordedBefore()) return;
  problems_ += archivePath_ + ": " + reason + "\n";
}

void DiskRecording::OnMemberVerdict(std::size_t line, std::string verdict) {
  if (RecordedBefore()) return;
  if (line >= verdicts_.size()) verdicts_.resize(line + 1);
  verdicts_[line] = std::move(verdict);
}

void DiskRecording::OnNestedMember(std::size_t line, std::size_t parentLine) {
  if (line >= parents_.size()) parents_.resize(line + 1);
  parents_[line] = parentLine;
}

void DiskRecording::OnRecord(const CatalogRecord& record) {
  if (RecordedBefore()) return;
  lines_.push_back(FormatCatalogRecord(record));
  names_.emplace_back(record.fileName);
}

CollectionFailure DiskRecording::BeforeWrite(LinesWrite& write) {
  write = LinesWrite::kWrittenAlready;
  keptNote_.reset();
  if (RecordedBefore()) return {};
  std::string bytes;
  for (const std::string& line : lines_) bytes.append(line).append(kCatalogueLineEnd);
  // The archives after those recorded may have been written by the killed
  // run just before it died, their rows never committed: one archive, or a
  // batch run's group of them in one write.
  if (archiveNumber_ == progress_.archivesDone + 1 && progress_.pending) {
    notedRest_.emplace();
    const std::optional<std::int64_t> at =
        FindNotedWrite(catalogue_, *progress_.pending, *notedRest_);
    if (at) {
      notedRestAt_ = *at;
    } else {
      notedRest_.reset();
    }
  }
  if (notedRest_ && notedRest_->starts_with(bytes)) {
    notedRest_->erase(0, bytes.size());
    notedRestAt_ += static_cast<std::int64_t>(bytes.size());
    // Till the group is matched to its end its note stays, for what is
    // left of it, so that a kill on the way finds the rest again.
    if (!notedRest_->empty()) {
      keptNote_ = PendingWrite{notedRestAt_, static_cast<std::int64_t>(notedRest_->size()),
                               PendingWriteHash(*notedRest_)};
    } else {
      notedRest_.reset();
    }
    return {};
  }
  notedRest_.reset();  // not what the killed run wrote: written from here on
  if (lines_.empty()) return {};
  struct stat facts {};
  const std::int64_t offset =
      ::stat(catalogue_.c_str(), &facts) == 0 ? static_cast<std::int64_t>(facts.st_size) : 0;
  write = LinesWrite::kWrite;
  return ledger_.NotePending(
      {offset, static_cast<std::int64_t>(bytes.size()), PendingWriteHash(bytes)});
}

CollectionFailure DiskRecording::AfterWrite(const std::string& problem) {
  if (RecordedBefore()) return {};
  if (!problem.empty()) problems_ += archivePath_ + ": " + problem + "\n";
  ArchiveRows rows = ArchiveRowsFor(drives_, archivePath_, formats_, lines_, names_,
                                    problem.empty() ? Damage::kIntact : Damage::kDamaged);
  for (std::size_t i = 0; i < verdicts_.size() && i < rows.members.size(); ++i) {
    rows.members[i].verdict = std::move(verdicts_[i]);
  }
  rows.parents = std::move(parents_);
  parents_.clear();
  return ledger_.Commit({std::move(rows)}, keptNote_);
}

CollectionFailure DiskRecording::Finish() {
  return ledger_.FinishDisk(problems_.empty() ? Wholeness::kWhole : Wholeness::kNotWhole, problems_,
                            label_);
}

}  // namespace mirnovet
