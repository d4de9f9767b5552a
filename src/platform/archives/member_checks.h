// What a run asks of the members of the archives it catalogues beyond their
// listing: --test's decode and check of each, and --nested's depth.
#pragma once

#include <cstdint>

namespace mirnovet {

enum class MemberTesting : std::uint8_t { kOff, kTest };

struct MemberChecks {
  MemberTesting testing = MemberTesting::kOff;
  // How many levels of archives inside archives are catalogued: 0 for none.
  unsigned nestedDepth = 0;
};

}  // namespace mirnovet
