#include "catalogue/file_failure.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/fitted_text.h"
#include "screen/chosen_directory.h"
#include "screen/error_rows.h"
#include "support/grid_text.h"
#include "support/test_app.h"

namespace mirnovet {
namespace {

TEST(FileFailureMessageTest, FitsItsRowsKeepingTheDriveTheNameAndTheReason) {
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
      // Too long for one row, but whole on the error screen's two rows.
      {"C:\\CAT\\CATALOG.TXT", "another user's file in a shared directory, never used",
       "Cannot use C:\\CAT\\CATALOG.TXT: another user's file in a shared directory, never used"},
      {"C:\\CATALOG.TXT", std::string(40, 'r') + " " + std::string(30, 's') + " tail",
       "Cannot use C:\\CATALOG.TXT: " + std::string(40, 'r') + " " + std::string(30, 's') +
           " tail"},
      // A reason too long for both rows loses its last words, whole.
      {"C:\\CATALOG.TXT", std::string(40, 'r') + " " + std::string(80, 's') + " tail",
       "Cannot use C:\\CATALOG.TXT: " + std::string(40, 'r') + " ..."},
  };
  for (const Case& c : cases) {
    const std::string message = FileFailureMessage(c.path, c.reason);
    EXPECT_EQ(message, c.message) << c.path;
    EXPECT_TRUE(message.size() <= 80u || FitsErrorRows(message)) << message;
  }
}

// Every message that can outgrow row 3, with the longest paths it meets:
// the error screen shows it whole, row 3 broken at a blank and the rest
// on row 4 before the key prompt.
TEST(FileFailureMessageTest, AMessageLongerThanRowThreeGoesOnOnRowFourAtABlank) {
  const std::string image = "collection-of-shareware-disks-1994-volume-07.img";
  const struct {
    std::string path, reason, row3, row4;
  } cases[] = {
      {"D:\\ABCDEFGH.XYZ\\ABCDEFGH.XYZ", std::string(kNoLongerStartDirectory),
       "Cannot use D:\\ABCDEFGH.XYZ\\ABCDEFGH.XYZ: no longer names the directory Mirnovet",
       "started in"},
      {"C:\\" + std::string(8, 'A') + "\\" + std::string(8, 'B') + "\\LONGNAME.EXT",
       std::string(kNoLongerStartDirectory),
       "Cannot use C:\\AAAAAAAA\\BBBBBBBB\\LONGNAME.EXT: no longer names the directory",
       "Mirnovet started in"},
      {image, "not a disk image of any kind that Mirnovet reads",
       "Cannot use " + image + ": not a disk image of", "any kind that Mirnovet reads"},
      {"C:\\ARCHIVES\\UTILS\\*.ARC", std::string(kNoRedirectionInPaths),
       "Cannot use C:\\ARCHIVES\\UTILS\\*.ARC: a path may not hold >, < or |", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    RecordingTestApp r;
    r.screen.ClearScreen();
    r.terminal.TypeKeys({"x"});
    ReportFileFailure(r.app, c.path, c.reason);
    ASSERT_EQ(r.terminal.screensAtKeys().size(), 1u);
    const CellGrid& atKey = r.terminal.screensAtKeys().front();
    ASSERT_LE(c.row3.size(), 80u);
    EXPECT_EQ(RowText(atKey, 3), c.row3 + std::string(80 - c.row3.size(), ' '));
    const std::string row4 = (c.row4.empty() ? "" : c.row4 + " ") + "Press any key to continue...";
    EXPECT_EQ(RowText(atKey, 4), row4 + std::string(80 - row4.size(), ' '));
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
