// A member's problem line: the chain below the top-level archive, the
// member and the reason.
#include <gtest/gtest.h>

#include "batch/disk_findings.h"

namespace mirnovet {
namespace {

// Runs a table of member problems through DescribeMemberProblemLine and compares each result with
// an exact line. The chain's first name is left out, so "SET>IN.ARC" with "B.TXT" gives
// "IN.ARC>B.TXT", while "TOOLS" alone leaves just "LIST.COM".
TEST(MemberProblemLineTest, NamesTheChainBelowTheArchiveTheMemberAndTheReason) {
  struct Case {
    MemberProblem problem;
    const char* line;
  };
  // In the last case the member name is empty, so the chain ends the name part without a trailing
  // ">".
  const Case cases[] = {
      {{MemberFault::kDecodeFailed, "TOOLS", "LIST.COM", DecodeStatus::kCrcError},
       "LIST.COM: CRC error"},
      {{MemberFault::kDecodeFailed, "OLD", "A.TXT", DecodeStatus::kUnsupportedMethod, 10},
       "A.TXT: method 10 not supported"},
      {{MemberFault::kDecodeFailed, "SET>IN.ARC", "B.TXT", DecodeStatus::kDataEndsEarly},
       "IN.ARC>B.TXT: data ends early"},
      {{MemberFault::kTooDeep, "SET>A.ZIP", "B.ZIP"},
       "A.ZIP>B.ZIP: an archive nested deeper than asked for: not opened"},
      {{MemberFault::kNestedDamaged, "SET>A.ZIP", "", DecodeStatus::kOk, 0, "damaged at byte 9"},
       "A.ZIP: damaged at byte 9"},
  };
  for (const Case& c : cases) EXPECT_EQ(DescribeMemberProblemLine(c.problem), c.line);
}

}  // namespace
}  // namespace mirnovet
