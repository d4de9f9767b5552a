// The real binary's Setup menu in tmux: a new catalogue path typed in lower
// case is checked, stored in upper case and used by the next run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

#include "support/arc_corpus.h"
#include "support/e2e_program.h"
#include "support/temp_tree.h"

namespace mirnovet::testing {
namespace {

constexpr const char* kSetupNames = "Archives  Catalog  Temporary files  Quit";

std::string Lower(std::string text) {
  // std::tolower is undefined for negative values other than EOF, so the lambda takes each byte as
  // unsigned char.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

std::string Upper(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return text;
}

TEST(SetupTest, CatalogPathTypedInLowerCaseIsStoredUpperCasedAndUsedByGo) {
  const TempTree disk;
  MakeArcArchive(disk.At("TOOLS.ARC"), {{"LIST.COM", "list", "1988-02-15 09:30:12"}});
  const TempTree start;
  start.MakeDirectory("newcat");
  const std::string startPath = DosPathOnC(start.path());
  // The whole path is lowered, drive letter included, so what is typed differs from the startPath
  // shown on screen.
  const std::string typed = Lower(startPath + "\\newcat");
  const std::string missing = Lower(startPath + "\\nosuch");
  TmuxSession tmux(ProgramOptions(kMirnovetBinary, start.path(),
                                  {"MIRNOVET_DRIVE_A=" + disk.path(), "MIRNOVET_LABEL_A=UTILS 2"}));
  ASSERT_TRUE(WaitForRow(tmux, 4, "Change configuration"));
  tmux.SendKeys({"S"});
  ASSERT_TRUE(WaitForMenu(tmux, kSetupNames, "Redefine drive and path for archive files"));
  tmux.SendKeys({"c"});
  ASSERT_TRUE(WaitForRow(tmux, 3, "Current path: " + startPath));
  EXPECT_EQ(PaneRow(tmux, 4), "Enter new Drive and Path:");

  // A directory that is not there is refused, and the prompt shows it again.
  tmux.SendText(missing);
  tmux.SendKeys({"Enter"});
  ASSERT_TRUE(WaitForRow(tmux, 3, "Subdirectory not found"));
  EXPECT_EQ(PaneRow(tmux, 4), "Press any key to continue...");
  // substr counts from 0, so 71 is column 72, where the mode word starts; a shorter row would make
  // it throw.
  EXPECT_EQ(PaneRow(tmux, 1).substr(71), "ERROR");
  tmux.SendKeys({"Space"});
  // The refused path comes back in lower case, as typed: it is not upper-cased at this point.
  ASSERT_TRUE(WaitForRow(tmux, 3, "Current path: " + missing));

  tmux.SendText(typed + "\\");
  tmux.SendKeys({"Enter"});
  ASSERT_TRUE(WaitForMenu(tmux, kSetupNames, "Redefine drive and path of catalog files"));
  const PaneGrid grid = CaptureGrid(tmux);
  // "Archives" fills columns 1-8 and two blanks follow, so "Catalog" stands on 11-17.
  EXPECT_EQ(grid.RunAttribute(3, 11, 17), 112);
  // Row 8 shows just the first 14 characters and a blank, which may stop short of "NEWCAT"; the
  // catalogue file read at the end proves the rest of the path.
  EXPECT_EQ(grid.Text(8, 18, 15), Upper(typed).substr(0, 14) + " ");
  EXPECT_EQ(grid.Text(9, 21, static_cast<int>(startPath.size())), startPath);

  tmux.SendKeys({"Q"});
  ASSERT_TRUE(WaitForRow(tmux, 4, "Change configuration"));
  EXPECT_EQ(CaptureGrid(tmux).RunAttribute(3, 1, 5), 112);
  tmux.SendKeys({"G"});
  ASSERT_TRUE(WaitForRow(tmux, 3, "Continue  Quit"));
  // The upper-cased path must still reach the host's lower-case "newcat". Both sizes are 4, the
  // length of "list".
  EXPECT_EQ(start.ReadFile("newcat/CATALOG.TXT"),
            "LIST.COM    , TOOLS, UTILS 2,         4,       4,    0, 02-15-88, 09:30:12\r\n");
  // The start directory was the catalogue path until Setup changed it, so a file here would mean
  // Go used the old one.
  EXPECT_FALSE(start.Exists("CATALOG.TXT"));
}

}  // namespace
}  // namespace mirnovet::testing
