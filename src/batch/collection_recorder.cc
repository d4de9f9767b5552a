// A batch run's findings recorded in the collection archive by archive,
// each archive's catalogue write noted before it is made.
#include "batch/collection_recorder.h"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "batch/disk_findings.h"
#include "catalogue/archive_member_rows.h"
#include "collection/disk_fingerprint.h"
#include "collection/disk_writer.h"
#include "platform/process/write_all.h"

namespace mirnovet {
namespace {

std::string CatalogueBytes(const std::string& path, std::int64_t from) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return {};
  file.seekg(from);
  return std::string(std::istreambuf_iterator<char>(file), {});
}

}  // namespace

bool JsonLinesOutput::Write(std::string_view bytes) {
  pending_ += bytes;
  return pending_.size() < (std::size_t{64} << 10) || Flush();
}

bool JsonLinesOutput::Flush() {
  const bool written = WriteAll(descriptor_, pending_) == 0;
  pending_.clear();
  return written;
}

std::size_t UnchangedWholeVolumes(RecordedVolumes& volumesOf, const std::string& path) {
  CollectionFailure failure;
  const std::vector<VolumeStanding> recorded = volumesOf.Of(path, failure);
  if (failure || recorded.empty()) return 0;
  const auto volumes = static_cast<std::size_t>(recorded.front().volumes);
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
  for (const VolumeStanding& one : recorded) {
    if (!SameDisk(one.standing.fingerprint, now.fingerprint, path)) return 0;
  }
  return volumes;
}

CollectionFailure PlanDisk(Collection* collection, const DiskReference& disk, std::size_t volumes,
                           Again again, DiskAtStart& start) {
  DiskRecord& record = start.record;
  record.path = disk.path;
  record.volume = static_cast<int>(disk.volume) + 1;
  record.volumes = static_cast<int>(volumes);
  CollectionFailure failure = DescribeDiskFile(record);
  if (failure) return failure;
  start.plan = DiskPlan::kRead;
  if (!collection) return {};
  const DiskStanding standing = StandingOf(*collection, record.path, record.volume, failure);
  if (failure) return failure;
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
  if (json_) return {};
  const DiskStart how = start.plan == DiskPlan::kResume ? DiskStart::kResume : DiskStart::kAnew;
  failure_ = ledger_->StartDisk(start.record, how, progress_);
  return failure_;
}

CollectionFailure CollectionRecorder::FinishDisk() {
  if (failure_) return failure_;
  const Wholeness whole = problems_.empty() ? Wholeness::kWhole : Wholeness::kNotWhole;
  failure_ = json_ ? WriteJson() : ledger_->FinishDisk(whole, problems_, label_, written_);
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
    if (directoryId == 0 || rows.directory != directory) {
      directory = rows.directory;
      if ((failure = json_->AddDirectory(DirectoryRecord{directory}, directoryId))) return failure;
    }
    RowId archive = 0;
    if ((failure = json_->AddArchive(directoryId, rows.archive, archive))) return failure;
    std::vector<RowId> ids(rows.members.size());
    for (std::size_t i = 0; i < rows.members.size(); ++i) {
      RowId& member = ids[i];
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
  findings_->OnRecord(record);
}

WalkOn CollectionRecorder::OnArchiveEnd(std::string_view archivePath, const WalkProblem& problem) {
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
  if (!progress_.pending || catalogue_.empty()) return false;
  const PendingWrite& noted = *progress_.pending;
  if (noted.length != static_cast<std::int64_t>(bytes.size()) ||
      noted.hash != PendingWriteHash(bytes)) {
    return false;
  }
  // Other runs may have written after the noted length: the write is looked
  // for at every line start from there.
  const std::string after = CatalogueBytes(catalogue_, noted.offset);
  for (std::size_t at = 0; at + bytes.size() <= after.size();) {
    if (after.compare(at, bytes.size(), bytes) == 0) return true;
    const std::size_t end = after.find("\r\n", at);
    if (end == std::string::npos) break;
    at = end + 2;
  }
  return false;
}

bool CollectionRecorder::EndArchive() {
  if (failure_) return false;
  if (Skipping()) return true;
  std::vector<CatalogRecord> records;
  ArchiveRows rows;
  std::string bytes;
  for (const HeldRecord& held : held_) {
    const CatalogRecord& record = records.emplace_back(
        CatalogRecord{held.fields[0], held.fields[1], held.fields[2], held.fields[3],
                      held.fields[4], held.fields[5], held.fields[6], held.fields[7]});
    rows.lines.push_back(FormatCatalogRecord(record));
    bytes += rows.lines.back();
    bytes += kCatalogueLineEnd;
  }
  std::vector<std::string> names;
  for (const CatalogRecord& record : records) names.emplace_back(record.fileName);
  rows = ArchiveRowsFor(drives_, archivePath_, formats_, std::move(rows.lines), names,
                        archiveTrouble_ ? Damage::kDamaged : Damage::kIntact);
  for (std::size_t i = 0; i < verdicts_.size() && i < rows.members.size(); ++i) {
    rows.members[i].verdict = std::move(verdicts_[i]);
  }
  rows.parents = std::move(parents_);
  if (json_) {
    diskRows_.push_back(std::move(rows));
    return true;
  }
  const bool resumedWrite = archiveNumber_ == progress_.archivesDone + 1 && AlreadyWritten(bytes);
  if (!bytes.empty() && !resumedWrite) {
    struct stat facts {};
    PendingWrite write;
    write.offset = catalogue_.empty() || ::stat(catalogue_.c_str(), &facts) != 0
                       ? 0
                       : static_cast<std::int64_t>(facts.st_size);
    write.length = static_cast<std::int64_t>(bytes.size());
    write.hash = PendingWriteHash(bytes);
    // One commit: the archives written before this one, and this one's
    // note; then its lines go out alone, and its rows wait for the next
    // commit.
    if (CollectionFailure failure = ledger_->Commit(written_, write)) return Fail(failure);
    written_.clear();
    progress_.pending.reset();
    for (const CatalogRecord& record : records) inner_.AppendRecord(record);
    if (!inner_.EndArchive() || !inner_.EndDisk()) return false;
  }
  written_.push_back(std::move(rows));
  return true;
}

const std::string& CollectionRecorder::Failure() const {
  return failure_ ? failureText_ : inner_.Failure();
}

}  // namespace mirnovet
