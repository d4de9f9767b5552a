/*
 * Checks the two functions of dos_glob.h against fixed cases. The first test runs a table of
 * pattern, name and expected answer through DosGlobMatches, and the second compares LastComponent
 * with literal results. No state passes between the tests, so they may run in either order.
 */
#include "collection/dos_glob.h"

#include <gtest/gtest.h>

namespace mirnovet {
namespace {

TEST(DosGlobTest, StarsQuestionMarksAndCase) {
  struct Case {
    const char* pattern;
    const char* name;
    bool matches;
  };
  const Case cases[] = {
      {"*", "", true},
      {"*", "ANY.TXT", true},
      {"*.COM", "list.com", true},
      {"*.COM", "LIST.EXE", false},
      {"L?ST.COM", "LIST.COM", true},
      {"L?ST.COM", "LST.COM", false},
      {"??", "AB", true},
      {"??", "ABC", false},
      {"A*B*C", "AxxBxxC", true},
      {"A*B*C", "AxxCxxB", false},
      {"*A", "BANANA", true},
      {"README.*", "README", true},
      {"README.*", "README.TXT", true},
      {"README.*", "READMEX", false},
      {"*.*", "NOEXT", true},
      {"caf\x90*", "CAF\x90.TXT", true},  // bytes above ASCII compared as they are
      {"\x82*", "\x90", false},           // no case folding of code page 437 letters
      {"[a]", "a", false},                // brackets are no class
      {"[a]", "[A]", true},
  };
  for (const Case& c : cases) {
    // EXPECT_EQ goes on after a mismatch, so one run shows every failing row, and the printed
    // pattern and name tell which.
    EXPECT_EQ(DosGlobMatches(c.pattern, c.name), c.matches) << c.pattern << " / " << c.name;
  }
}

TEST(DosGlobTest, LastComponentOfAStoredPath) {
  EXPECT_EQ(LastComponent("DOCS/READ.ME"), "READ.ME");
  EXPECT_EQ(LastComponent("A\\B\\C.TXT"), "C.TXT");
  EXPECT_EQ(LastComponent("PLAIN"), "PLAIN");
  // A separator at the end leaves nothing after it.
  EXPECT_EQ(LastComponent("DIR/"), "");
}

}  // namespace
}  // namespace mirnovet
