#include "collection/noted_write.h"

#include <gtest/gtest.h>

#include <string>

#include "support/temp_tree.h"

namespace mirnovet {
namespace {

using testing::TempTree;

// A noted write is found only whole, at a line start at or after the
// noted length, and only when its length and hash are the note's.
TEST(NotedWriteTest, AWriteIsFoundWholeAtALineStartAfterItsNote) {
  const std::string before = "OLD.TXT, X\r\n";
  const std::string lines = "A.TXT, K\r\nB.TXT, K\r\n";
  const PendingWrite noted{static_cast<std::int64_t>(before.size()),
                           static_cast<std::int64_t>(lines.size()), PendingWriteHash(lines)};
  struct Case {
    const char* name;
    std::string catalogue;
    bool found;
  };
  const Case cases[] = {
      {"written at the note", before + lines, true},
      {"after another run's lines", before + "OTHER.TXT, Y\r\n" + lines, true},
      {"never written", before, false},
      {"cut short", before + lines.substr(0, 12), false},
      {"inside another line", before + "Z" + lines, false},
      {"only before the note", lines + before, false},
  };
  TempTree tree;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tree.WriteFile("CATALOG.TXT", c.catalogue);
    EXPECT_EQ(NotedWriteMade(tree.At("CATALOG.TXT"), noted, lines), c.found);
    // Found by its hash alone, as a group whose lines are not known yet.
    std::string bytes;
    const std::optional<std::int64_t> at = FindNotedWrite(tree.At("CATALOG.TXT"), noted, bytes);
    EXPECT_EQ(at.has_value(), c.found);
    if (at) {
      EXPECT_EQ(bytes, lines);
      EXPECT_EQ(c.catalogue.substr(static_cast<std::size_t>(*at), lines.size()), lines);
    }
  }
  tree.WriteFile("CATALOG.TXT", before + lines);
  PendingWrite other = noted;
  other.hash = PendingWriteHash("else");
  EXPECT_FALSE(NotedWriteMade(tree.At("CATALOG.TXT"), other, lines));
  EXPECT_FALSE(NotedWriteMade(tree.At("none.txt"), noted, lines));
}

}  // namespace
}  // namespace mirnovet
