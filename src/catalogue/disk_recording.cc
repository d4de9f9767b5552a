// The interactive run's archives recorded one by one.
#include "catalogue/disk_recording.h"

#include <sys/stat.h>

#include "catalogue/archive_member_rows.h"
#include "collection/disk_fingerprint.h"

namespace mirnovet {

CollectionFailure DiskRecording::Begin(const std::string& diskPath, int volume, int volumes) {
  DiskRecord disk;
  disk.path = diskPath;
  disk.volume = volume;
  disk.volumes = volumes;
  struct stat facts {};
  CollectionFailure failure;
  if (::stat(diskPath.c_str(), &facts) == 0 && !S_ISDIR(facts.st_mode)) {
    disk.form = "image";
    disk.size = static_cast<std::uint64_t>(facts.st_size);
    disk.fingerprint = FingerprintImageFile(diskPath, failure);
    if (failure) return failure;
  } else {
    // A directory read from the screen is read anew each time: its
    // fingerprint says only that it was read here.
    disk.form = "directory";
    disk.fingerprint = "dir:screen";
  }
  disk.mtimeNs = std::int64_t{facts.st_mtim.tv_sec} * 1'000'000'000 + facts.st_mtim.tv_nsec;
  DiskProgress progress;
  return ledger_.StartDisk(disk, DiskStart::kAnew, progress);
}

void DiskRecording::OnArchive(std::string_view archivePath) {
  archivePath_ = archivePath;
  lines_.clear();
  names_.clear();
  verdicts_.clear();
  parents_.clear();
}

void DiskRecording::OnMemberProblem(const std::string& reason) {
  problems_ += archivePath_ + ": " + reason + "\n";
}

void DiskRecording::OnMemberVerdict(std::size_t line, std::string verdict) {
  if (line >= verdicts_.size()) verdicts_.resize(line + 1);
  verdicts_[line] = std::move(verdict);
}

void DiskRecording::OnNestedMember(std::size_t line, std::size_t parentLine) {
  if (line >= parents_.size()) parents_.resize(line + 1);
  parents_[line] = parentLine;
}

void DiskRecording::OnRecord(const CatalogRecord& record) {
  lines_.push_back(FormatCatalogRecord(record));
  names_.emplace_back(record.fileName);
}

CollectionFailure DiskRecording::BeforeWrite() {
  if (lines_.empty()) return {};
  std::string bytes;
  for (const std::string& line : lines_) bytes.append(line).append(kCatalogueLineEnd);
  struct stat facts {};
  const std::int64_t offset =
      ::stat(catalogue_.c_str(), &facts) == 0 ? static_cast<std::int64_t>(facts.st_size) : 0;
  return ledger_.NotePending(
      {offset, static_cast<std::int64_t>(bytes.size()), PendingWriteHash(bytes)});
}

CollectionFailure DiskRecording::AfterWrite(const std::string& problem) {
  if (!problem.empty()) problems_ += archivePath_ + ": " + problem + "\n";
  ArchiveRows rows = ArchiveRowsFor(drives_, archivePath_, formats_, lines_, names_,
                                    problem.empty() ? Damage::kIntact : Damage::kDamaged);
  for (std::size_t i = 0; i < verdicts_.size() && i < rows.members.size(); ++i) {
    rows.members[i].verdict = std::move(verdicts_[i]);
  }
  rows.parents = std::move(parents_);
  parents_.clear();
  return ledger_.RecordArchive(std::move(rows));
}

CollectionFailure DiskRecording::Finish() {
  return ledger_.FinishDisk(problems_.empty() ? Wholeness::kWhole : Wholeness::kNotWhole, problems_,
                            label_);
}

}  // namespace mirnovet
