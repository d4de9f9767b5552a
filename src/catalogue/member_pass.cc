// The pass's limits set for each top-level archive, and its findings put
// in words.
#include "catalogue/member_pass.h"

#include <algorithm>

#include "catalogue/member_visit.h"
#include "platform/archives/archive_content.h"

namespace mirnovet {

// Shifting a byte limit right by 20 gives MiB, so the texts say 256 and 64 and follow the
// constants if those change.
std::string DescribeMemberProblem(const MemberProblem& problem) {
  switch (problem.fault) {
    case MemberFault::kDecodeFailed:
      if (problem.status == DecodeStatus::kUnsupportedMethod) {
        return "method " + std::to_string(problem.method) + " not supported";
      }
      return std::string(DecodeStatusText(problem.status));
    case MemberFault::kDecodedLimit:
      return "nested archives decode to more than " + std::to_string(kNestedDecodedLimit >> 20) +
             " MiB: not opened further";
    case MemberFault::kRatioLimit:
      return "nested archives decode to more than " + std::to_string(kNestedRatioLimit) +
             " times the archive's size: not opened further";
    case MemberFault::kTooLargeToHold:
      return "larger than the " + std::to_string(kNestedHeldLimit >> 20) +
             " MiB a nested archive may take in memory: not opened";
    case MemberFault::kTooDeep:
      return "an archive nested deeper than asked for: not opened";
    case MemberFault::kNestedDamaged:
      return problem.detail;
  }
  // Reached only by a value that is none of the enumerators, as each case above returns.
  return {};
}

std::string DescribeMemberVerdict(const MemberVerdict& verdict) {
  return verdict.problem == nullptr ? "OK" : DescribeMemberProblem(*verdict.problem);
}

// Run and RunPiece call this before their visit starts; otherwise bytes counted for an earlier
// archive would use up this one's allowance.
void MemberPass::Begin(std::uint64_t size) {
  decoded_ = 0;
  held_ = 0;
  // Comparing with the quotient, 268435, first keeps the product from overflowing for a huge size.
  // An archive of 300,000 bytes gets the full 256 MiB, one of 100,000 gets 100,000,000 bytes, and
  // one of 10,000 gets the 16 MiB floor, as 10,000,000 is less.
  decodedLimit_ = size > kNestedDecodedLimit / kNestedRatioLimit
                      ? kNestedDecodedLimit
                      : std::max(size * kNestedRatioLimit, kNestedRatioFloor);
}

void MemberPass::Run(ByteSource& archive, std::string_view archiveField,
                     std::string_view volumeLabel, MemberPassFindings& findings) {
  // Read as the lister read it: for its content, or as ARC alone.
  const std::optional<ArchiveFormat> format =
      options_.formats.ReadsEveryFormat() ? IdentifyArchive(archive) : ArchiveFormat::kArc;
  // An archive of no recognised format ends the pass without a finding.
  if (!format) return;
  Begin(archive.Size());
  MemberVisit visit(*this, volumeLabel, findings);
  visit.Archive(archive, *format, std::string(archiveField), 0);
}

// Unlike Run, this identifies no format itself and hands the visit the host path as well.
void MemberPass::RunPiece(ByteSource& archive, std::string_view path, std::string_view archiveField,
                          std::string_view volumeLabel, MemberPassFindings& findings) {
  Begin(archive.Size());
  MemberVisit visit(*this, volumeLabel, findings);
  visit.Piece(archive, path, std::string(archiveField));
}

}  // namespace mirnovet
