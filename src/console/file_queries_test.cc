/*
 * Runs the file-system queries against real files: a temporary host tree is mapped as drives A and
 * C, and each fixture test starts with a current directory below the root on both. Tables of DOS
 * paths, with their NULs written out, go through the queries, and the out-arguments are compared
 * with -1 or 0. Directory probes work by changing the drive state, so that state is compared after
 * each one. RemoveChar needs no drives and is tested on plain strings.
 */
#include "console/file_queries.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/temp_tree.h"

namespace mirnovet {
namespace {

using namespace std::string_literals;

class FileQueriesTest : public ::testing::Test {
 protected:
  FileQueriesTest() {
    tree.WriteFile("a/tools.arc", "x");
    tree.MakeDirectory("a/GAMES/OLD");
    tree.MakeDirectory("c/WORK/ARC");
    drives.Map('A', tree.At("a"));
    drives.Map('C', tree.At("c"));
    drives.SetCurrent('A', "GAMES");
    // SetCurrent also selects its drive, so C has to come last: the tests below count on C being
    // current.
    drives.SetCurrent('C', "WORK");
  }
  testing::TempTree tree;
  Drives drives;
};

TEST_F(FileQueriesTest, FileExists) {
  tree.WriteFile("a/locked.txt", "x");
  tree.WriteFile("a/my collection.arc", "x");
  ASSERT_EQ(chmod(tree.At("a/locked.txt").c_str(), 0444), 0);
  // Nothing ever writes to this FIFO, so an open that waited for a writer would hang the test.
  ASSERT_EQ(mkfifo(tree.At("a/pipe.arc").c_str(), 0644), 0);
  const std::pair<std::string, std::int16_t> cases[] = {
      {"\0"s, 0},
      {"A:\\TOOLS.ARC\0"s, -1},
      {"A:\\TOOLS.ARC\0junk"s, -1},
      {"A:\\LOCKED.TXT\0"s, -1},
      {"A:\\MYCOLL~1.ARC\0"s, -1},  // the 8.3 alias dir shows
      {"A:\\PIPE.ARC\0"s, -1},      // opened without waiting for a writer
      {"A:\\GAMES\0"s, 0},
      {"A:\\NOPE.ARC\0"s, 0},
      {"B:\\TOOLS.ARC\0"s, 0},
      {"A:\\NOPE\0\\TOOLS.ARC"s, 0},
  };
  for (const auto& [name, expected] : cases) {
    // 7 is neither truth value, so a query that leaves its out-argument unset fails whichever
    // answer is expected.
    std::int16_t result = 7;
    FileExists(drives, name, result);
    EXPECT_EQ(result, expected) << name;
  }
}

TEST_F(FileQueriesTest, DirExistsPutsTheDriveAndItsDirectoryBack) {
  const std::pair<std::string, std::int16_t> cases[] = {
      {"A:\\GAMES\\OLD\0"s, -1},
      {"a:\\games\\old\0"s, -1},
      {"A:\\NOPE\0"s, 0},
      {"A:OLD\0"s, -1},   // from A's current directory
      {"A:\\OLD\0"s, 0},  // from A's root
      {"A:\\TOOLS.ARC\0"s, 0},
      {"A:\\\0"s, -1},
      {"A:\0"s, 0},  // an empty name is no directory
      {"\0"s, 0},
      {"\\WORK\\ARC\0"s, -1},  // the current drive C, from its root
      {"ARC\0"s, -1},          // the current drive C, from C:\WORK
      {"WORK\0"s, 0},
      {"B:\\WORK\0"s, 0},  // B is not ready: no directory there, whatever C holds
      {"A:\\GAMES\0\\NOPE"s, -1},
  };
  for (const auto& [path, expected] : cases) {
    std::int16_t result = 7;
    DirExists(drives, path, result);
    EXPECT_EQ(result, expected) << path;
    // One Drives serves the whole table, so a drive or directory not put back would carry over
    // into the later cases.
    EXPECT_EQ(drives.CurrentDrive(), 'C') << path;
    EXPECT_EQ(drives.CurrentDirectory('C'), "WORK") << path;
    EXPECT_EQ(drives.CurrentDirectory('A'), "GAMES") << path;
  }
}

TEST_F(FileQueriesTest, DirExistsUsesTheFiveLowBitsOfTheDriveLetter) {
  drives.Map('Q', tree.At("a"));  // '1' is 0x31: five low bits 17, drive 16 = Q
  std::int16_t result = 0;
  DirExists(drives, "1:\\GAMES\0"s, result);
  EXPECT_EQ(result, -1);
  EXPECT_EQ(drives.CurrentDrive(), 'C');
}

TEST_F(FileQueriesTest, CurrentDriveAndDirectory) {
  std::string drive = "x:";
  CurrentDrive(drives, drive);
  EXPECT_EQ(drive, "C:");

  drives.SetCurrent('C', "WORK\\ARC");
  std::string buffer(64, 'z');
  CurrentDirectory(drives, buffer);
  // The path's 8 characters and the NUL take 9 of the 64 bytes; the other 55 must still be z.
  EXPECT_EQ(buffer, "WORK\\ARC\0"s + std::string(55, 'z'));

  drives.SetCurrent('A', "");
  std::string atRoot(64, '\0');
  CurrentDirectory(drives, atRoot);
  EXPECT_EQ(atRoot, std::string(64, '\0'));
}

TEST(RemoveCharTest, RemovesEveryOccurrence) {
  struct Case {
    std::string text;
    std::string character;
    int newLength;
    std::string kept;
  };
  // Only character[0] counts: with "xa" each x goes and the a stays, so "xaxxbx" becomes "abxxbx"
  // with newLength 2.
  const Case cases[] = {
      {"WORK\\ARC" + std::string(56, '\0'), "\0"s, 8, "WORK\\ARC"},
      {"abc", "x", 3, "abc"},
      {"xxx", "x", 0, ""},
      {"", "x", 0, ""},
      {"xaxxbx", "xa", 2, "ab"},
  };
  for (Case c : cases) {
    const std::size_t length = c.text.size();
    int newLength = -5;
    RemoveChar(c.text, c.character, newLength);
    EXPECT_EQ(newLength, c.newLength) << c.kept;
    EXPECT_EQ(c.text.substr(0, static_cast<std::size_t>(std::max(newLength, 0))), c.kept);
    EXPECT_EQ(c.text.size(), length);
  }
}

}  // namespace
}  // namespace mirnovet
