// What a batch run makes of the walk of one disk: each record into the
// sink, each archive's lines ended there, the totals counted, and every
// problem named in the report, a directory's once it is done.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "batch/batch_report.h"
#include "batch/catalogue_sink.h"
#include "catalogue/disk_walk.h"

namespace mirnovet {

class DiskFindings final : public WalkFindings {
 public:
  // `disk`: the disk as problem lines name it; with `drives`, the bytes of
  // each archive read are counted in the totals, for the time left.
  DiskFindings(CatalogueSink& sink, BatchTotals& totals, BatchReport& report, std::string disk,
               const Drives* drives = nullptr)
      : sink_(sink), totals_(totals), report_(report), disk_(std::move(disk)), drives_(drives) {}

  WalkOn OnDirectoryTrouble(const std::string& dosDirectory, const WalkProblem& problem) override;
  WalkOn OnArchive(const ArchiveLine& archive, std::string_view archivePath) override;
  void OnRecord(const CatalogRecord& record) override;
  void OnMemberProblem(std::string_view archivePath, const MemberProblem& problem) override;
  WalkOn OnArchiveEnd(std::string_view archivePath, const WalkProblem& problem) override;
  WalkOn OnDirectoryEnd(const std::string& dosDirectory, DirectoryEnd end,
                        std::size_t archives) override;

  // Names the problems not named yet: those of the directory in which the
  // walk stopped.
  void ReportProblems();
  // Whether a directory of the disk could not be read, or only in part.
  bool DirectoryNotRead() const { return directoryNotRead_; }

 private:
  struct Problem {
    std::string where;  // the directory or archive, as on the disk
    std::string reason;
  };

  CatalogueSink& sink_;
  BatchTotals& totals_;
  BatchReport& report_;
  std::string disk_;
  std::string where_;  // the archive begun, as problem lines name it
  const Drives* drives_;
  std::vector<Problem> problems_;
  bool directoryNotRead_ = false;
};

// A walk's problem in the words of a problem line ("damaged at byte 35:
// header cut short by the end of the file").
std::string DescribeWalkProblem(const WalkProblem& problem);

// A member's problem in the words of a problem line: the member, after the
// archives it is nested in below the top-level one, and the reason
// ("INNER.ARC>README.TXT: CRC error").
std::string DescribeMemberProblemLine(const MemberProblem& problem);

}  // namespace mirnovet
