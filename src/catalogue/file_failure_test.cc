/*
 * Checks that a failure message longer than 80 characters loses directories from the front of its
 * path, and is cut at the row's end only when none is left to drop.
 */
#include "catalogue/file_failure.h"

#include <gtest/gtest.h>

#include <string>

namespace mirnovet {
namespace {

TEST(FileFailureMessageTest, FitsOneRowKeepingTheDriveTheNameAndTheReason) {
  // With this path the whole message has 114 characters. Leaving out the A directory still gives
  // 87, so the B directory must go too before the rest, 56, fits.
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
      // Nothing to leave out: the row's end is cut.
      {"C:\\" + std::string(90, 'N'), "Is a directory",
       ("Cannot use C:\\" + std::string(90, 'N')).substr(0, 80)},
  };
  for (const Case& c : cases) {
    const std::string message = FileFailureMessage(c.path, c.reason);
    EXPECT_EQ(message, c.message) << c.path;
    EXPECT_LE(message.size(), 80u);
  }
}

}  // namespace
}  // namespace mirnovet
