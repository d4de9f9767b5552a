/*
 * Drives the interpreter with whole DOS command lines and judges them by three traces: the
 * redirection file's bytes on the host, the text left on the screen, and what Refused() and
 * RedirectionError() report. The fixture maps A: and C: onto two directories of a temporary tree
 * and leaves B: unmapped, which supplies the bad-drive cases. Lines run within one test share the
 * interpreter, screen and tree, so files and screen rows left by one line are still there for the
 * next.
 */
#include "platform/dos/command_interpreter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "console/text_screen.h"
#include "platform/dos/arc_lister.h"
#include "platform/dos/dir_command.h"
#include "platform/files/host_file_system.h"
#include "support/headless_terminal.h"
#include "support/temp_tree.h"

namespace mirnovet {
namespace {

class CommandInterpreterTest : public ::testing::Test {
 protected:
  CommandInterpreterTest() {
    tree.WriteFile("a/tools.arc", "tools");
    tree.WriteFile("a/games.arc", "games");
    tree.WriteFile("c/old disks/disk1.arc", "1");
    tree.WriteFile("c/old disks/disk2.arc", "2");
    tree.MakeDirectory("c/CAT");
    drives.Map('A', tree.At("a"));
    drives.Map('C', tree.At("c"));
    drives.SetCurrent('C', "");
    screen.ClearScreen();
  }

  // Every path in the tree, to see that a refused line made no file.
  std::set<std::string> AllPaths() const {
    // Holds names only, so a file truncated or rewritten in place goes unnoticed here; tests that
    // care about contents read the file as well.
    std::set<std::string> paths;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(tree.path())) {
      paths.insert(entry.path().string());
    }
    return paths;
  }
  // Whatever went wrong with a line's redirection is its caller's to say.
  bool ScreenIsBlank() const {
    for (int row = 1; row <= kScreenRows; ++row) {
      if (screen.RowText(row) != std::string(kScreenColumns, ' ')) return false;
    }
    return true;
  }
  bool ScreenShows(std::string_view text) const {
    for (int row = 1; row <= kScreenRows; ++row) {
      // Searches row by row, so a text that wraps onto the next row is not found.
      if (screen.RowText(row).find(text) != std::string::npos) return true;
    }
    return false;
  }

  // Members are built in this order: screen takes terminal, and interpreter takes drives and
  // screen, so each must be declared before its users.
  testing::TempTree tree;
  Drives drives;
  HeadlessTerminal terminal;
  TextScreen screen{terminal};
  CommandInterpreter interpreter{drives, screen};
};

TEST_F(CommandInterpreterTest, RedirectionIsCreatedThenReplaced) {
  interpreter.Run("dir A:\\*.ARC>C:\\CAT\\temp0.$$$");
  const std::string first = tree.ReadFile("c/CAT/temp0.$$$");
  EXPECT_NE(first.find("GAMES    ARC"), std::string::npos);
  EXPECT_NE(first.find("TOOLS    ARC"), std::string::npos);

  // 5000 bytes are far more than the listing needs, so a file that was overwritten but not cut
  // would still show an 'x' at its end.
  tree.WriteFile("c/CAT/temp0.$$$", std::string(5000, 'x'));
  interpreter.Run("DIR a:\\TOOLS.ARC  >  c:\\cat\\TEMP0.$$$  ");
  const std::string second = tree.ReadFile("c/CAT/temp0.$$$");
  EXPECT_EQ(second.find('x'), std::string::npos);
  EXPECT_NE(second.find("TOOLS    ARC"), std::string::npos);
  EXPECT_EQ(second.find("GAMES"), std::string::npos);
  // The summary line of a listing contains "File(s)", so finding no "File" shows that the listing
  // did not reach the screen too.
  EXPECT_FALSE(ScreenShows("File"));
}

// Whatever the file held before, shorter, as long or a byte longer, it
// holds the output alone after.
TEST_F(CommandInterpreterTest, ARedirectionHoldsExactlyTheOutputWhateverWasThere) {
  interpreter.Run("pkarc v A:\\TOOLS.ARC>C:\\CAT\\temp0.$$$");
  const std::string output = tree.ReadFile("c/CAT/temp0.$$$");
  // With more than 2 bytes the five sizes below are all different and the subtraction cannot wrap;
  // an output of 100 bytes gives 0, 99, 100, 101 and 300.
  ASSERT_GT(output.size(), 2u);
  for (const std::size_t before :
       {std::size_t{0}, output.size() - 1, output.size(), output.size() + 1, 3 * output.size()}) {
    tree.WriteFile("c/CAT/temp0.$$$", std::string(before, 'x'));
    interpreter.Run("pkarc v A:\\TOOLS.ARC>C:\\CAT\\temp0.$$$");
    EXPECT_EQ(tree.ReadFile("c/CAT/temp0.$$$"), output) << before << " bytes before";
  }
}

// The file a command writes is the one its caller finds under the same
// name, before and after: a remembered host path that no longer exists is
// looked up again, so a deleted case variant is not brought back.
TEST_F(CommandInterpreterTest, ARedirectionGoesWhereItsNameLeadsNow) {
  tree.WriteFile("c/CAT/TEMP0.$$$", "left over");
  interpreter.Run("dir A:\\*.ARC >C:\\CAT\\temp0.$$$");
  EXPECT_NE(tree.ReadFile("c/CAT/TEMP0.$$$").find("GAMES    ARC"), std::string::npos);
  // With the upper-case file gone, the same line must create the name as typed, temp0.$$$.
  std::filesystem::remove(tree.At("c/CAT/TEMP0.$$$"));
  interpreter.Run("dir A:\\*.ARC >C:\\CAT\\temp0.$$$");
  EXPECT_FALSE(tree.Exists("c/CAT/TEMP0.$$$"));
  EXPECT_NE(tree.ReadFile("c/CAT/temp0.$$$").find("GAMES    ARC"), std::string::npos);
}

TEST_F(CommandInterpreterTest, RefusedLinesTouchNoFile) {
  tree.WriteFile("c/T", "kept");
  const std::set<std::string> before = AllPaths();
  // In turn: text and a second ">" after the first target, a pipe, an append, an input
  // redirection, and two targets. C:\X is named besides C:\T so that a file made for the first
  // target would show up in AllPaths().
  for (const char* line : {"dir A:\\*.ARC >C:\\X /w >C:\\T", "dir A:\\*.ARC|x >C:\\T",
                           "dir A:\\*.ARC >>C:\\T", "dir <C:\\T", "dir A:\\ > C:\\X > C:\\T"}) {
    screen.ClearScreen();
    interpreter.Run(line);
    EXPECT_TRUE(interpreter.Refused()) << line;
    EXPECT_TRUE(ScreenIsBlank()) << line;
    EXPECT_EQ(AllPaths(), before) << line;
    EXPECT_EQ(tree.ReadFile("c/T"), "kept") << line;
  }
}

TEST_F(CommandInterpreterTest, UnknownCommandWord) {
  const std::set<std::string> before = AllPaths();
  interpreter.Run("del A:\\TOOLS.ARC");
  EXPECT_TRUE(ScreenShows("Bad command or file name"));
  EXPECT_EQ(AllPaths(), before);
  EXPECT_EQ(tree.ReadFile("a/tools.arc"), "tools");
}

TEST_F(CommandInterpreterTest, PathsWithBlanks) {
  interpreter.Run("dir C:\\OLD DISKS\\*.ARC /w >C:\\CAT\\T");
  EXPECT_NE(tree.ReadFile("c/CAT/T").find("DISK1    ARC    DISK2    ARC"), std::string::npos);
  // No pattern this time, and the switch touches the ">". The heading gives the drive letter in
  // upper case though it was typed in lower case.
  interpreter.Run("dir c:\\old disks /W>C:\\CAT\\T");
  EXPECT_NE(tree.ReadFile("c/CAT/T").find(" Directory of  C:\\old disks\r\n"), std::string::npos);
}

TEST_F(CommandInterpreterTest, MessagesGoToTheScreenAndTheFileKeepsWhatDirWrote) {
  screen.Locate(10, 1);
  interpreter.Run("dir A:\\*.ZIP>C:\\CAT\\T");
  // RowText takes the first and last column, both included: 1 to 14 are the 14 characters of "File
  // not found".
  EXPECT_EQ(screen.RowText(10, 1, 14), "File not found");
  EXPECT_EQ(tree.ReadFile("c/CAT/T"),
            "\r\n Volume in drive A has no label\r\n Directory of  A:\\\r\n\r\n");

  interpreter.Run("dir B:\\*.ARC>C:\\CAT\\T");
  EXPECT_EQ(screen.RowText(11, 1, 27), kInvalidDrive);
  // The file held the heading from the line before; it is now empty, so the redirection was opened
  // and cut although dir wrote nothing to it.
  EXPECT_EQ(tree.ReadFile("c/CAT/T"), "");
  // Each message took one row, 10 and then 11, which leaves the cursor on row 12.
  EXPECT_EQ(screen.placedRow(), 12);
}

TEST_F(CommandInterpreterTest, ARedirectionThatCannotBeCreatedRunsNothing) {
  const std::set<std::string> before = AllPaths();
  // An unmapped drive, a missing directory, a target that is itself a directory, and no target at
  // all. The reason is only reported through RedirectionError(); the screen stays blank.
  const std::pair<const char*, const char*> cases[] = {
      {"dir A:\\>B:\\T", "No such file or directory"},
      {"dir A:\\>C:\\NODIR\\T", "No such file or directory"},
      {"dir A:\\>C:\\CAT", "Is a directory"},
      {"dir >", "No such file or directory"},
  };
  for (const auto& [line, reason] : cases) {
    screen.ClearScreen();
    interpreter.Run(line);
    EXPECT_EQ(interpreter.RedirectionError(), reason) << line;
    EXPECT_TRUE(ScreenIsBlank()) << line;
    EXPECT_EQ(AllPaths(), before) << line;
  }
}

// Each line starts afresh: an error is not carried on to the next line.
TEST_F(CommandInterpreterTest, AWrittenRedirectionOrNoneLeavesNoError) {
  interpreter.Run("dir A:\\>B:\\T");
  ASSERT_FALSE(interpreter.RedirectionError().empty());
  interpreter.Run("dir A:\\>C:\\CAT\\T");
  EXPECT_EQ(interpreter.RedirectionError(), "");
  // Sets an error again, since the line above cleared it; the next line must clear it without
  // having a redirection of its own.
  interpreter.Run("dir A:\\>B:\\T");
  interpreter.Run("dir A:\\");
  EXPECT_EQ(interpreter.RedirectionError(), "");
}

TEST_F(CommandInterpreterTest, WithoutRedirectionTheOutputIsPrinted) {
  screen.Locate(1, 1);
  interpreter.Run("dir A:\\*.ARC");
  // The output begins with an empty line, so the volume line is on row 2, the directory line on
  // row 3 and another empty one on row 4. The two archives fill rows 5 and 6, which puts the
  // summary on row 7.
  EXPECT_EQ(screen.RowText(2, 1, 31), " Volume in drive A has no label");
  EXPECT_EQ(screen.RowText(5, 1, 12), "GAMES    ARC");
  EXPECT_EQ(screen.RowText(7, 10, 17), " File(s)");
}

// The redirection holds the lister's listing of the archive the name leads
// to, under the name as typed, and nothing else.
TEST_F(CommandInterpreterTest, PkarcListsIntoItsRedirection) {
  const std::string fixture = std::string(MIRNOVET_SOURCE_DIR) + "/tests/fixtures/arc/TEXTS.ARC";
  // The copy's mixed-case name differs from the typed TEXTS.ARC, so the command has to find the
  // host file without regard to case.
  std::filesystem::copy_file(fixture, tree.At("a/Texts.arc"));
  interpreter.Run("pkarc v a:\\TEXTS.ARC>C:\\CAT\\temp1.$$$");
  std::string expected;
  WriteArcListing(HostFileSystem(), tree.At("a/Texts.arc"), "a:\\TEXTS.ARC", expected);
  const std::string listing = tree.ReadFile("c/CAT/temp1.$$$");
  EXPECT_EQ(listing, expected);
  // Equality alone would also hold if both listings lacked the members; a known member name rules
  // that out.
  EXPECT_NE(listing.find("tiny.txt"), std::string::npos);
  EXPECT_FALSE(ScreenShows("Bad command"));
}

}  // namespace
}  // namespace mirnovet
