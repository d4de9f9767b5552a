#include "catalogue/file_failure.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/fitted_text.h"

namespace mirnovet {
namespace {

TEST(FileFailureMessageTest, FitsOneRowKeepingTheDriveTheNameAndTheReason) {
  const std::string deep = "C:\\" + std::string(30, 'A') + "\\" + std::string(30, 'B') + "\\CAT";
  struct Case {
    std::string path, reason, message;
  } cases[] = {
      {"C:\\CATALOG.TXT", "Read-only file system",
       "Cannot use C:\\CATALOG.TXT: Read-only file system"},
      {deep + "\\CATALOG.TXT", "Read-only file system",
       "Cannot use C:\\...\\CAT\\CATALOG.TXT: Read-only file system"},
      {"C:\\" + std::string(40, 'D') + "\\CAT\\CATALOG.TXT", "Permission denied",
       "Cannot use C:\\...\\CAT\\CATALOG.TXT: Permission denied"},
      // No directory to leave out: the name keeps its end, the reason whole.
      {"C:\\" + std::string(90, 'N'), "Is a directory",
       "Cannot use ..." + std::string(50, 'N') + ": Is a directory"},
      {"C:\\CAT\\CATALOG.TXT", "another user's file in a shared directory, never used",
       "Cannot use ...CATALOG.TXT: another user's file in a shared directory, never used"},
      // A reason too long for the row loses its last words, whole.
      {"C:\\CATALOG.TXT", std::string(40, 'r') + " " + std::string(30, 's') + " tail",
       "Cannot use C:\\CATALOG.TXT: " + std::string(40, 'r') + " ..."},
  };
  for (const Case& c : cases) {
    const std::string message = FileFailureMessage(c.path, c.reason);
    EXPECT_EQ(message, c.message) << c.path;
    EXPECT_LE(message.size(), 80u);
  }
}

// Breaking at blanks: never inside a word; what is left out is shown.
TEST(BreakAtBlanksTest, BreaksAtBlanksAndShowsWhatIsLeftOut) {
  struct Case {
    std::string text;
    std::size_t width, rows;
    std::vector<std::string> fitted;
  } cases[] = {
      {"Not read: 3 of 5", 23, 2, {"Not read: 3 of 5"}},
      {"Not read: 1000000 of 1000000", 23, 2, {"Not read: 1000000 of", "1000000"}},
      {"one two three four", 9, 2, {"one two", "three ..."}},
      {"C:\\A-VERY-LONG-NAME.TXT", 12, 1, {"...-NAME.TXT"}},
      {"", 10, 1, {""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::vector<std::string> fitted = BreakAtBlanks(c.text, c.width, c.rows);
    EXPECT_EQ(fitted, c.fitted);
    for (const std::string& row : fitted) EXPECT_LE(row.size(), c.width);
  }
}

}  // namespace
}  // namespace mirnovet
