#include "shell/startup.h"

#include <gtest/gtest.h>

#include "platform/drives/drives.h"
#include "support/temp_tree.h"
#include "support/test_app.h"

namespace mirnovet {
namespace {

using testing::TempTree;

TEST(StartUpTest, DefaultPathsComeFromTheCurrentDriveAndDirectory) {
  TempTree c;
  c.MakeDirectory("UTIL/ARC");
  struct Case {
    std::string directory;
    std::string expected;
  } cases[] = {{"", "C:\\"}, {"UTIL\\ARC", "C:\\UTIL\\ARC"}};
  for (const Case& start : cases) {
    TestApp t;
    t.drives.Map('C', c.path());
    t.drives.SetCurrent('C', start.directory);
    StartUp(t.app);
    EXPECT_EQ(t.app.settings.archivePath, "A:");
    EXPECT_EQ(t.app.settings.catalogPath, start.expected);
    EXPECT_EQ(t.app.settings.temporaryPath, start.expected);
    EXPECT_EQ(t.app.settings.catalogFileName, "CATALOG.TXT");
    EXPECT_EQ(t.app.menu.selection, 1);
    EXPECT_EQ(t.screen.RowText(8, 18, 17 + static_cast<int>(start.expected.size())),
              start.expected);
    EXPECT_EQ(t.screen.RowText(9, 21, 20 + static_cast<int>(start.expected.size())),
              start.expected);
  }
}

TEST(StartUpTest, DrawsTheTitleRulesAndPanel) {
  TestApp t;
  TempTree c;
  t.drives.Map('C', c.path());
  StartUp(t.app);
  EXPECT_EQ(t.screen.RowText(1), "MIRNOVET 2.0" + std::string(68, ' '));
  EXPECT_EQ(t.screen.RowText(2), std::string(80, '\xc4'));
  EXPECT_EQ(t.screen.RowText(3), std::string(80, ' '));
  EXPECT_EQ(t.screen.RowText(5), std::string(80, '\xcd'));
  EXPECT_EQ(t.screen.RowText(6, 1, 48), " Configuration:                Catalog filespec:");
  EXPECT_EQ(t.screen.RowText(7, 1, 44), "   Archive files: A:             CATALOG.TXT");
  EXPECT_EQ(t.screen.RowText(8, 1, 20), "   Catalog file: C:\\");
  EXPECT_EQ(t.screen.RowText(9, 1, 23), "   Temporary files: C:\\");
  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= 80; ++column) {
      EXPECT_EQ(t.screen.At(row, column).attribute, NormalAttribute) << row << "," << column;
    }
  }
  EXPECT_FALSE(t.screen.cursorVisible());
  EXPECT_EQ(t.app.mode.word, "");
}

}  // namespace
}  // namespace mirnovet
