/*
 * Checks what StartUp leaves behind, in the settings it fills and in the cells it draws. Each test
 * maps drive C to a temporary host directory before the call, since the default paths are taken
 * from the drive's state at that moment. The screen is then read back by row and column, both
 * counted from 1.
 */
#include "shell/startup.h"

#include <gtest/gtest.h>

#include <algorithm>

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
    // The end column is inclusive: the path starts at column 18, so "C:\" with its 3 characters
    // ends at 17 + 3 = 20.
    EXPECT_EQ(t.screen.RowText(8, 18, 17 + static_cast<int>(start.expected.size())),
              start.expected);
    EXPECT_EQ(t.screen.RowText(9, 21, 20 + static_cast<int>(start.expected.size())),
              start.expected);
  }
}

// DOS's limit counts the 8.3 names, not the host's: a directory of 66 host
// characters whose short path fits is the catalogue's, named by that path.
TEST(StartUpTest, ADeepDirectoryWithLongHostNamesIsTheCataloguePath) {
  TempTree c;
  const std::string host = "alpha-directory-longer/bravo-directory-long/charlie-directory-long";
  ASSERT_EQ(host.size(), 66u);
  c.MakeDirectory(host);
  std::string dos = host;
  std::replace(dos.begin(), dos.end(), '/', '\\');
  TestApp t;
  t.drives.Map('C', c.path());
  t.drives.SetCurrent('C', dos);
  StartUp(t.app);
  const std::string& path = t.app.settings.catalogPath;
  // The 3 stands for "C:\", which comes on top of the directory limit.
  EXPECT_LE(path.size(), 3 + Drives::kMaxDirectoryLength);
  // Each long name is cut to six characters plus "~1", so the whole path takes 3 + 8 + 1 + 8 + 1 +
  // 8 = 29 characters.
  EXPECT_EQ(path, "C:\\ALPHA-~1\\BRAVO-~1\\CHARLI~1");
  // Resolving the short path back shows that it still leads to the long-named host directory.
  const auto resolved = t.drives.Resolve(path);
  ASSERT_TRUE(resolved.has_value());
  EXPECT_EQ(resolved->hostPath, c.At(host));
  EXPECT_EQ(t.app.settings.temporaryPath, path);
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
  // Blank cells count too, so a stray highlight anywhere in the 25 by 80 cells fails with its
  // position.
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
