// The batch run's account of a disk's walk.
#include "batch/disk_findings.h"

#include <utility>

#include "platform/dos/dir_command.h"

namespace mirnovet {
namespace {

// A DOS path as a problem line names it on its disk: without the drive.
std::string OnDisk(std::string_view dosPath) {
  std::string text(dosPath.substr(2));
  return text.empty() ? "\\" : text;
}

}  // namespace

std::string DescribeWalkProblem(const WalkProblem& problem) {
  switch (problem.fault) {
    case WalkFault::kNone:
      break;
    case WalkFault::kNoSuchDirectory:
      return "no such directory";
    case WalkFault::kDirectoryUnreadable:
      return problem.detail;
    case WalkFault::kDirectoryDamaged:
      return std::string(kDamagedDisk).append(problem.detail);
    case WalkFault::kArchiveNotListed:
      return problem.detail.empty() ? "it cannot be read" : problem.detail;
    case WalkFault::kArchiveListingCutOff:
      return "listing incomplete";
    case WalkFault::kArchiveDamaged:
      return "damaged at byte " + std::to_string(problem.damageOffset) + ": " + problem.detail;
  }
  return {};
}

WalkOn DiskFindings::OnDirectoryTrouble(const std::string& dosDirectory,
                                        const WalkProblem& problem) {
  directoryNotRead_ = true;
  problems_.push_back({OnDisk(dosDirectory), DescribeWalkProblem(problem)});
  return WalkOn::kGoOn;
}

WalkOn DiskFindings::OnArchive(const ArchiveLine&, std::string_view archivePath) {
  where_.assign(disk_).append(": ");
  if (archivePath.size() > 2) {
    where_.append(archivePath.substr(2));
  } else {
    where_.append("\\");
  }
  sink_.StartArchive(where_);
  return WalkOn::kGoOn;
}

void DiskFindings::OnRecord(const CatalogRecord& record) {
  sink_.AppendRecord(record);
  ++totals_.lines;
}

std::string DescribeMemberProblemLine(const MemberProblem& problem) {
  // The top-level archive is the problem line's place already.
  std::string place;
  if (const std::size_t mark = problem.chain.find(kNestedChainMark); mark != std::string::npos) {
    place = problem.chain.substr(mark + 1);
  }
  if (!problem.member.empty()) {
    if (!place.empty()) place += kNestedChainMark;
    place += problem.member;
  }
  if (!place.empty()) place += ": ";
  return place + DescribeMemberProblem(problem);
}

void DiskFindings::OnMemberProblem(std::string_view archivePath, const MemberProblem& problem) {
  ++totals_.membersNotRead;
  problems_.push_back({OnDisk(archivePath), DescribeMemberProblemLine(problem)});
}

WalkOn DiskFindings::OnArchiveEnd(std::string_view archivePath, const WalkProblem& problem) {
  // A program that is only a program is no archive to count.
  if (problem.held == ArchiveHeld::kYes) {
    ++totals_.archives;
  } else {
    sink_.NoArchive();
  }
  if (problem.fault == WalkFault::kArchiveNotListed) ++totals_.archivesNotRead;
  if (problem.fault == WalkFault::kArchiveDamaged) ++totals_.archivesDamaged;
  if (problem.fault != WalkFault::kNone) {
    problems_.push_back({OnDisk(archivePath), DescribeWalkProblem(problem)});
  }
  // The bytes read feed only the progress line's estimate: a look per
  // archive is not taken for nothing.
  if (drives_ != nullptr && report_.ShowsProgress()) {
    EntryInfo info;
    if (const std::optional<ResolvedPath> path = drives_->Resolve(archivePath);
        path && path->files->LookUp(path->hostPath, info, FileSystem::Links::kFollow) == 0) {
      totals_.diskBytesRead += info.size;
    }
  }
  // A disk of many archives is long in reading: the line is redrawn as it
  // goes (no more than the report allows).
  report_.Progress(totals_);
  // A catalogue that cannot take the archive's lines ends the run.
  return sink_.EndArchive() ? WalkOn::kGoOn : WalkOn::kStop;
}

WalkOn DiskFindings::OnDirectoryEnd(const std::string&, DirectoryEnd, std::size_t) {
  ReportProblems();
  report_.Progress(totals_);
  return WalkOn::kGoOn;
}

void DiskFindings::ReportProblems() {
  for (const Problem& problem : problems_) {
    report_.Problem(disk_, problem.where, problem.reason);
  }
  problems_.clear();
}

}  // namespace mirnovet
