// The --nested value: a depth from 0 to the deepest taken, nothing else.
#include "options/option_table.h"

#include <gtest/gtest.h>

namespace mirnovet {
namespace {

// Runs ParseNestedDepth over both ends of its range, the first value past it, and texts that are
// empty, signed, mixed with letters or too long for an unsigned.
TEST(NestedDepthTest, TakesWholeNumbersUpToTheDeepest) {
  struct Case {
    const char* text;
    bool taken;
    unsigned depth;
  };
  for (const Case& c : {Case{"0", true, 0}, Case{"3", true, 3}, Case{"16", true, 16},
                        Case{"17", false, 0}, Case{"", false, 0}, Case{"-1", false, 0},
                        Case{"2x", false, 0}, Case{"99999999999999999999", false, 0}}) {
    // No accepted case expects 7, so it shows both that success writes depth and that failure
    // leaves it alone.
    unsigned depth = 7;
    std::string error;
    EXPECT_EQ(ParseNestedDepth(c.text, depth, error), c.taken) << c.text;
    if (c.taken) {
      EXPECT_EQ(depth, c.depth) << c.text;
    } else {
      EXPECT_EQ(error, std::string("--nested takes a depth from 0 to 16, not '") + c.text + "'");
      EXPECT_EQ(depth, 7u);
    }
  }
}

}  // namespace
}  // namespace mirnovet
