// The damage cases of the archive readers' tests in one table: each row an
// archive broken one way, with the members that must still be listed and
// the damage that must be reported; one loop walks them all, and the cases
// that hold for every format (an archive cut inside each member's header)
// are made here once.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/archive_members/archive_member.h"
#include "support/arc_bytes.h"
#include "support/listed_members.h"

namespace mirnovet::testing {

struct DamageCase {
  std::string what;
  Bytes bytes;
  WalkStatus status;
  std::string names;  // the members listed, by their lines' names, blank apart
  // The damage's phrase ("" for none), or nullopt where the case does not
  // fix it; where it is, or nullopt likewise.
  std::optional<std::string> damage;
  std::optional<std::uint64_t> offset;
};

// Walks each case with `walk` and checks its status, the members listed
// and, where the case fixes them, the damage's phrase and offset.
template <typename Walk>
void ExpectDamageCases(Walk walk, std::span<const DamageCase> cases) {
  for (const DamageCase& c : cases) {
    SCOPED_TRACE(c.what);
    KeepingSink sink;
    const ArchiveWalkResult result = WalkBytes(walk, c.bytes, sink);
    EXPECT_EQ(result.status, c.status) << result.damage;
    EXPECT_EQ(sink.Names(), c.names);
    if (c.damage) {
      EXPECT_EQ(result.damage, *c.damage);
    }
    if (c.offset) {
      EXPECT_EQ(result.damageOffset, *c.offset);
    }
  }
}

// For a whole archive whose members' headers start at `headers`, named
// `names` in order: the archive cut three bytes into each header is damaged
// at that header, and lists the members before it.
inline std::vector<DamageCase> CutInEveryHeader(const Bytes& whole,
                                                const std::vector<std::uint64_t>& headers,
                                                const std::vector<std::string>& names) {
  std::vector<DamageCase> cases;
  std::string before;
  for (std::size_t i = 0; i < headers.size(); ++i) {
    cases.push_back({"cut inside the header of member " + std::to_string(i + 1),
                     Cut(whole, static_cast<std::size_t>(headers[i] + 3)), WalkStatus::kDamaged,
                     before, std::nullopt, headers[i]});
    before += (before.empty() ? "" : " ") + names[i];
  }
  return cases;
}

}  // namespace mirnovet::testing
