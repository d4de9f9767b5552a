// The real binary's start screen, main menu and quit confirmation in tmux.
#include <gtest/gtest.h>

#include "support/arc_corpus.h"
#include "support/e2e_program.h"
#include "support/temp_tree.h"

namespace mirnovet::testing {
namespace {

constexpr int kNormal = 7;
constexpr int kHighlight = 112;

// Where the main menu's names stand on row 3 (first and last column).
struct NameSpan {
  int first;
  int last;
};
constexpr NameSpan kSetup{1, 5}, kDirectory{8, 16}, kGo{19, 20}, kQuit{23, 26};

// Row 3 has the highlight exactly on `name`, and nothing else of columns
// 1-58 is highlighted.
void ExpectHighlight(TmuxSession& tmux, NameSpan name) {
  const PaneGrid grid = CaptureGrid(tmux);
  EXPECT_EQ(grid.RunAttribute(3, name.first, name.last), kHighlight);
  if (name.first > 1) {
    EXPECT_EQ(grid.RunAttribute(3, 1, name.first - 1), kNormal);
  }
  EXPECT_EQ(grid.RunAttribute(3, name.last + 1, 58), kNormal);
}

TEST(StartScreenTest, ShowsTitlePanelAndFirstMenuCellByCell) {
  struct Case {
    std::string directory;  // empty: a fresh one
    std::string catalogPath;
  };
  const TempTree fresh;
  const Case cases[] = {
      {fresh.path(), DosPathOnC(fresh.path())},
      {"/", "C:\\"},
  };
  // The fresh directory is /tmp/... or wherever TMPDIR points.
  ASSERT_EQ(cases[0].catalogPath.substr(0, 3), "C:\\");
  ASSERT_EQ(cases[0].catalogPath.find('/'), std::string::npos);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.directory);
    TmuxSession tmux(ProgramOptions(kMirnovetBinary, c.directory));
    const std::vector<std::string> screen = StartScreen(c.catalogPath);
    ASSERT_TRUE(tmux.WaitUntil([&] { return tmux.CaptureLines() == screen; })) << tmux.Capture();
    const PaneGrid grid = CaptureGrid(tmux);
    EXPECT_EQ(grid.Text(8, 18, static_cast<int>(c.catalogPath.size())), c.catalogPath);
    EXPECT_EQ(grid.Text(9, 21, static_cast<int>(c.catalogPath.size())), c.catalogPath);
    // The mode word in reverse video, the title and the rest of row 1 not.
    EXPECT_EQ(grid.RunAttribute(1, 72, 75), kHighlight);
    EXPECT_EQ(grid.RunAttribute(1, 1, 71), kNormal);
    EXPECT_EQ(grid.RunAttribute(1, 76, 80), kNormal);
    ExpectHighlight(tmux, kSetup);
    EXPECT_EQ(grid.RunAttribute(4, 1, 80), kNormal);
    EXPECT_EQ(grid.RunAttribute(6, 1, 80), kNormal);
  }
}

// Started in a directory of 66 host characters whose 8.3 names fit DOS's
// 63, the catalogue goes there, named by its short path, not to a parent.
TEST(StartScreenTest, ADeepDirectoryWithLongHostNamesTakesTheCatalogue) {
  const TempTree disk;
  MakeArcArchive(disk.At("TOOLS.ARC"), {{"LIST.COM", "list", "1988-02-15 09:30:12"}});
  const TempTree root;
  const std::string deep = "alpha-directory-longer/bravo-directory-long/charlie-directory-long";
  ASSERT_EQ(deep.size(), 66u);
  root.MakeDirectory(deep);
  TmuxSession tmux(ProgramOptions(kMirnovetBinary, root.At(deep),
                                  {"MIRNOVET_DRIVE_C=" + root.path(),
                                   "MIRNOVET_DRIVE_A=" + disk.path(), "MIRNOVET_LABEL_A=UTILS"}));
  const std::string shortPath = "C:\\ALPHA-~1\\BRAVO-~1\\CHARLI~1";
  ASSERT_TRUE(tmux.WaitUntil([&] { return tmux.CaptureLines() == StartScreen(shortPath); }))
      << tmux.Capture();
  tmux.SendKeys({"G"});
  ASSERT_TRUE(WaitForRow(tmux, 3, "Continue  Quit"));
  EXPECT_TRUE(root.Exists(deep + "/CATALOG.TXT"));
  EXPECT_FALSE(root.Exists("alpha-directory-longer/bravo-directory-long/CATALOG.TXT"));
}

TEST(StartScreenTest, ArrowsMoveTheHighlightAndWrapAround) {
  const TempTree directory;
  TmuxSession tmux(ProgramOptions(kMirnovetBinary, directory.path()));
  ASSERT_TRUE(WaitForRow(tmux, 4, "Change configuration"));
  struct Step {
    const char* key;
    NameSpan name;
    const char* description;
  };
  const Step steps[] = {
      {"Right", kDirectory, "List archives in archive path"},
      {"Right", kGo, "Add archived files to catalog"},
      {"Right", kQuit, "Quit program"},
      {"Right", kSetup, "Change configuration"},
      {"Left", kQuit, "Quit program"},
      {"Left", kGo, "Add archived files to catalog"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.description);
    tmux.SendKeys({step.key});
    ASSERT_TRUE(WaitForRow(tmux, 4, step.description)) << tmux.Capture();
    EXPECT_EQ(PaneRow(tmux, 3), "Setup  Directory  Go  Quit");
    ExpectHighlight(tmux, step.name);
  }
  // Esc shows the main menu again from its first item.
  tmux.SendKeys({"Escape"});
  ASSERT_TRUE(WaitForRow(tmux, 4, "Change configuration"));
  ExpectHighlight(tmux, kSetup);
}

TEST(StartScreenTest, QuitAskedAndDeclinedComesBackOnGo) {
  const TempTree directory;
  TmuxSession tmux(ProgramOptions(kMirnovetBinary, directory.path()));
  ASSERT_TRUE(WaitForRow(tmux, 4, "Change configuration"));
  for (const char* decline : {"N", "n", "Escape"}) {
    SCOPED_TRACE(decline);
    tmux.SendKeys({"q"});
    ASSERT_TRUE(WaitForMenu(tmux, "No  Yes", "Return to main menu"));
    ExpectHighlight(tmux, {1, 2});
    tmux.SendKeys({decline});
    ASSERT_TRUE(WaitForMenu(tmux, "Setup  Directory  Go  Quit", "Add archived files to catalog"));
    ExpectHighlight(tmux, kGo);
  }
  // Yes reached with the arrow and taken with Enter ends the program too.
  tmux.SendKeys({"Q"});
  ASSERT_TRUE(WaitForRow(tmux, 3, "No  Yes"));
  tmux.SendKeys({"Right"});
  ASSERT_TRUE(WaitForRow(tmux, 4, "Exit Mirnovet"));
  tmux.SendKeys({"Enter"});
  EXPECT_EQ(tmux.WaitForExit(), 0);
  EXPECT_EQ(tmux.Query("#{alternate_on}"), "0");
}

}  // namespace
}  // namespace mirnovet::testing
