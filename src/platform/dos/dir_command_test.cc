/*
 * Runs RunDir on drives mapped to a temporary directory, or to a file system held in memory, and
 * compares the text it appends line by line. The fixture fills one small drive A that several
 * cases share; a case that needs more files adds them before its call. CrLfLines splits the text:
 * indexes 0 to 3 are the header, the entries start at 4 and the summary comes last, so an expected
 * line count is four, plus the lines of entries, plus one. When nothing matches there is no
 * summary, unless damage is reported. MatchesPattern is also tried alone, without a drive.
 */
#include "platform/dos/dir_command.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <ctime>
#include <sstream>
#include <vector>

#include "support/crlf_lines.h"
#include "support/memory_file_system.h"
#include "support/temp_tree.h"

namespace mirnovet {
namespace {

using testing::CrLfLines;

class DirCommandTest : public ::testing::Test {
 protected:
  DirCommandTest() {
    tree.WriteFile("a/tools.arc", std::string(1234, 't'));
    tree.WriteFile("a/Games.ARC", "games");
    // Too long for 8.3, so it is listed under the alias MYCOLL~1.ARC.
    tree.WriteFile("a/my collection.arc", std::string(77, 'm'));
    // This file gets no set time: its date is that of the test run, so cases may compare its name
    // but not its whole line.
    tree.WriteFile("a/readme.txt", "read me");
    // A directory with the extension ARC, so that "*.ARC" also picks a directory and the file
    // counts include it.
    tree.MakeDirectory("a/OLD.ARC");
    tree.SetTime("a/tools.arc", "2024-03-07 21:05");
    tree.SetTime("a/Games.ARC", "1988-02-15 09:30");
    // Midnight must come out as 12:00a, and the noon of the next entry as 12:00p.
    tree.SetTime("a/my collection.arc", "2001-12-01 00:00");
    tree.SetTime("a/OLD.ARC", "2024-01-15 12:00");
    drives.Map('A', tree.At("a"));
    // Sixteen characters, of which the header shows the first 11: "UTILS 2 AND".
    drives.SetLabel('A', "UTILS 2 AND MORE");
  }
  testing::TempTree tree;
  Drives drives;
};

// `count` is the number already right-aligned in nine characters; with the nine of " File(s) " it
// makes the 18 compared first. The free bytes of a host disk change from run to run, so that field
// is only checked to hold nothing but digits and blanks: it starts at 18 and is the line's length
// less 29, which is 18 plus the 11 of " bytes free".
void ExpectSummary(const std::string& line, const std::string& count) {
  EXPECT_EQ(line.substr(0, 18), count + " File(s) ") << line;
  EXPECT_EQ(line.substr(line.size() - 11), " bytes free") << line;
  const std::string number = line.substr(18, line.size() - 29);
  EXPECT_EQ(number.find_first_not_of(" 0123456789"), std::string::npos) << line;
}

TEST_F(DirCommandTest, NormalListing) {
  std::string out;
  EXPECT_EQ(RunDir(drives, "A:\\*.ARC", DirForm::kNormal, out), "");
  const std::vector<std::string> lines = CrLfLines(out);
  // Four header lines, four matches and the summary; README.TXT does not match.
  ASSERT_EQ(lines.size(), 9u);
  EXPECT_EQ(lines[0], "");
  EXPECT_EQ(lines[1], " Volume in drive A is UTILS 2 AND");
  EXPECT_EQ(lines[2], " Directory of  A:\\");
  EXPECT_EQ(lines[3], "");
  EXPECT_EQ(lines[4], "GAMES    ARC         5   2-15-88   9:30a");
  EXPECT_EQ(lines[5], "MYCOLL~1 ARC        77  12-01-01  12:00a");
  EXPECT_EQ(lines[6], "OLD      ARC <DIR>       1-15-24  12:00p");
  EXPECT_EQ(lines[7], "TOOLS    ARC      1234   3-07-24   9:05p");
  ExpectSummary(lines[8], "        4");
  // The label sits in columns 23-33, sizes end in column 22, File(s) in 11-17.
  EXPECT_EQ(lines[7].substr(12, 10), "      1234");
  EXPECT_EQ(lines[1].substr(22, 11), "UTILS 2 AND");
  EXPECT_EQ(lines[8].substr(10, 7), "File(s)");
}

// The normal form's lines up to their names, a directory's with its
// mark: what a reader of names and kinds takes, the header and summary as
// ever.
TEST_F(DirCommandTest, NamesOnlyListing) {
  std::string normal;
  ASSERT_EQ(RunDir(drives, "A:\\*.ARC", DirForm::kNormal, normal), "");
  std::string out;
  EXPECT_EQ(RunDir(drives, "A:\\*.ARC", DirForm::kNamesOnly, out), "");
  const std::vector<std::string> lines = CrLfLines(out);
  const std::vector<std::string> normalLines = CrLfLines(normal);
  ASSERT_EQ(lines.size(), 9u);
  // Only the header is compared with the normal form's. The summaries come from two separate runs,
  // between which the free bytes may change.
  EXPECT_EQ(std::vector(lines.begin(), lines.begin() + 4),
            std::vector(normalLines.begin(), normalLines.begin() + 4));
  // A file's line ends right after its 12 name columns, without trailing blanks; only the
  // directory goes on, with its mark.
  EXPECT_EQ(std::vector(lines.begin() + 4, lines.begin() + 8),
            (std::vector<std::string>{"GAMES    ARC", "MYCOLL~1 ARC", "OLD      ARC <DIR>",
                                      "TOOLS    ARC"}));
  ExpectSummary(lines[8], "        4");
}

TEST_F(DirCommandTest, EveryListedNameOpensItsEntry) {
  std::string out;
  RunDir(drives, "A:\\", DirForm::kNormal, out);
  const std::vector<std::string> lines = CrLfLines(out);
  ASSERT_EQ(lines.size(), 10u);
  // In the order of the short names, not of the host's: "my collection.arc" stands where MYCOLL~1
  // sorts, between GAMES and OLD.
  const char* hostNames[] = {"Games.ARC", "my collection.arc", "OLD.ARC", "readme.txt",
                             "tools.arc"};
  for (std::size_t i = 0; i < 5; ++i) {
    // The name is rebuilt from its columns: eight for the base, whose padding is cut off, a blank,
    // then three for the extension. Every extension here has three letters, so it needs no
    // trimming.
    std::string base = lines[4 + i].substr(0, 8);
    base.erase(base.find_last_not_of(' ') + 1);
    const std::string name = "A:\\" + base + "." + lines[4 + i].substr(9, 3);
    const auto resolved = drives.Resolve(name);
    ASSERT_TRUE(resolved) << name;
    EXPECT_EQ(resolved->hostPath, tree.At("a/") + hostNames[i]) << name;
  }
}

TEST_F(DirCommandTest, WideListing) {
  // A sixth entry, to start a second line, and one without an extension.
  tree.WriteFile("a/zz", "");
  std::string out;
  // The bare drive letter, in lower case, lists the current directory, here still the root; the
  // header shows it in capitals.
  EXPECT_EQ(RunDir(drives, "a:", DirForm::kWide, out), "");
  const std::vector<std::string> lines = CrLfLines(out);
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[2], " Directory of  A:\\");
  EXPECT_EQ(lines[4],
            "GAMES    ARC    MYCOLL~1 ARC    OLD      ARC    README   TXT    TOOLS    ARC");
  // Five names of 12 characters with four gaps of 4 blanks: 60 + 16 = 76, with nothing after the
  // last name.
  EXPECT_EQ(lines[4].size(), 76u);
  // A name without extension is still padded to the full 12 characters.
  EXPECT_EQ(lines[5], "ZZ          ");
  ExpectSummary(lines[6], "        6");
}

// A path that names a directory lists what is in it, not the directory's own entry. The six lines
// leave room for one entry only, so no "." or ".." is listed.
TEST_F(DirCommandTest, ASubdirectoryAndItsName) {
  tree.WriteFile("a/OLD.ARC/disk1.arc", "1");
  std::string out;
  EXPECT_EQ(RunDir(drives, "A:\\old.arc", DirForm::kNormal, out), "");
  const std::vector<std::string> lines = CrLfLines(out);
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[2], " Directory of  A:\\OLD.ARC");
  EXPECT_EQ(lines[4].substr(0, 12), "DISK1    ARC");
}

// Sizes fill columns 13-22 right-aligned; one too long for them pushes the
// date along rather than lose digits. The files are sparse.
TEST_F(DirCommandTest, SizesAtTheEdgesOfTheirColumns) {
  const struct {
    const char* name;
    // These sizes exceed 32 bits, so the type must be as wide as the one truncate takes.
    off_t size;
    const char* line;
  } cases[] = {
      {"empty.arc", 0, "EMPTY    ARC         0   1-02-03   4:05a"},
      {"ten.arc", 9'999'999'999, "TEN      ARC9999999999   1-02-03   4:05a"},
      {"eleven.arc", 10'000'000'000, "ELEVEN   ARC10000000000   1-02-03   4:05a"},
  };
  for (const auto& c : cases) {
    const std::string path = tree.At(std::string("b/") + c.name);
    tree.WriteFile(std::string("b/") + c.name, "");
    ASSERT_EQ(::truncate(path.c_str(), c.size), 0) << path;
    // Set after truncate, which itself changes the file's modification time.
    tree.SetTime(std::string("b/") + c.name, "2003-01-02 04:05");
  }
  drives.Map('B', tree.At("b"));
  for (const auto& c : cases) {
    std::string out;
    // The full name serves as the pattern, so the one match is always at index 4.
    EXPECT_EQ(RunDir(drives, std::string("B:\\") + c.name, DirForm::kNormal, out), "");
    const std::vector<std::string> lines = CrLfLines(out);
    ASSERT_GE(lines.size(), 5u) << c.name;
    EXPECT_EQ(lines[4], c.line);
  }
}

// A link that leads nowhere, or round in a loop, is the empty file it
// looks like, dated as the link; one to a file shows that file.
TEST_F(DirCommandTest, ALinkShowsWhatItLeadsToOrAnEmptyFile) {
  tree.WriteFile("b/real.arc", "12345");
  // The link names itself, so following it never reaches a file.
  ASSERT_EQ(::symlink("loop.arc", tree.At("b/loop.arc").c_str()), 0);
  ASSERT_EQ(::symlink("real.arc", tree.At("b/link.arc").c_str()), 0);
  drives.Map('B', tree.At("b"));
  std::string out;
  EXPECT_EQ(RunDir(drives, "B:\\*.ARC", DirForm::kNormal, out), "");
  const std::vector<std::string> lines = CrLfLines(out);
  ASSERT_EQ(lines.size(), 8u);
  // Only the first 22 columns, names and sizes, are compared: the dates are those of the test run.
  EXPECT_EQ(lines[4].substr(0, 22), "LINK     ARC         5");
  EXPECT_EQ(lines[5].substr(0, 22), "LOOP     ARC         0");
  EXPECT_EQ(lines[6].substr(0, 22), "REAL     ARC         5");
  ExpectSummary(lines[7], "        3");
}

TEST_F(DirCommandTest, NothingToList) {
  drives.SetLabel('A', "");
  // The text stops after the root's backslash; each case adds the rest of the directory, its line
  // end and the blank line. The raw text is compared, so the CR LF endings are checked too.
  const std::string header = "\r\n Volume in drive A has no label\r\n Directory of  A:\\";
  const std::pair<const char*, std::string> cases[] = {
      {"A:\\*.ZIP", header + "\r\n\r\n"},
      {"A:\\NOPE\\*.ARC", header + "NOPE\r\n\r\n"},
  };
  for (const auto& [argument, expected] : cases) {
    std::string out;
    EXPECT_EQ(RunDir(drives, argument, DirForm::kNormal, out), "File not found");
    EXPECT_EQ(out, expected);
  }
  std::string out;
  // B was never mapped in this fixture, so not even the header is written.
  EXPECT_EQ(RunDir(drives, "B:\\*.ARC", DirForm::kNormal, out), kInvalidDrive);
  EXPECT_EQ(out, "");
}

// A drive on another file system lists the same way: its names get their
// aliases, its times and its bytes free are its own.
TEST(DirOnAnyFileSystemTest, ADriveHeldInMemoryListsLikeAHostOne) {
  MemoryFileSystem files;
  std::tm local{};
  // Years count from 1900 and months from 0, so this is 5 March 1991, 14:07, shown as "3-05-91
  // 2:07p". The -1 below lets mktime work out whether summer time applies.
  local.tm_year = 91;
  local.tm_mon = 2;
  local.tm_mday = 5;
  local.tm_hour = 14;
  local.tm_min = 7;
  local.tm_isdst = -1;
  files.SetClock(std::mktime(&local));
  files.WriteFile("/disk/tools.arc", std::string(1234, 't'));
  files.WriteFile("/disk/my collection.arc", "m");
  files.MakeDirectory("/disk/OLD.ARC");
  // The free bytes follow from this: 100000 - 1234 - 1 = 98765. The directory takes nothing off.
  files.SetCapacity(100'000);
  Drives drives;
  drives.Map('B', files, "/disk");
  std::string out;
  EXPECT_EQ(RunDir(drives, "B:\\*.ARC", DirForm::kNormal, out), "");
  EXPECT_EQ(CrLfLines(out), (std::vector<std::string>{
                                "",
                                " Volume in drive B has no label",
                                " Directory of  B:\\",
                                "",
                                "MYCOLL~1 ARC         1   3-05-91   2:07p",
                                "OLD      ARC <DIR>       3-05-91   2:07p",
                                "TOOLS    ARC      1234   3-05-91   2:07p",
                                "        3 File(s)        98765 bytes free",
                            }));
  const std::optional<ResolvedPath> alias = drives.Resolve("B:\\MYCOLL~1.ARC");
  ASSERT_TRUE(alias);
  // A resolved path carries the file system it belongs to, since "/disk/..." means nothing on the
  // host.
  EXPECT_EQ(alias->files, &files);
  EXPECT_EQ(alias->hostPath, "/disk/my collection.arc");
  EXPECT_TRUE(drives.ChangeDirectory("B:\\old.arc"));
  EXPECT_EQ(drives.CurrentDirectory('B'), "OLD.ARC");
}

TEST(DirPatternTest, DosWildcards) {
  struct Case {
    const char* pattern;
    const char* base;
    const char* ext;
    bool matches;
  };
  const Case cases[] = {
      {"*.ARC", "TOOLS", "ARC", true},   {"*.arc", "TOOLS", "ARC", true},
      {"*.ARC", "TOOLS", "TXT", false},  {"*.*", "README", "", true},
      {"*", "README", "TXT", true},      {"TOOLS", "TOOLS", "ARC", true},
      {"TOOLS.", "TOOLS", "ARC", false}, {"README.", "README", "", true},
      {"TOOL", "TOOLS", "ARC", false},   {"T?OLS.A*", "TOOLS", "ARC", true},
      {"???.ARC", "OLD", "ARC", true},   {"???.ARC", "TOOLS", "ARC", false},
      {"*.A", "TOOLS", "ARC", false},    {"*S.ARC", "GAMES", "ARC", true},
      {"*S.ARC", "OLD", "ARC", true},    {"TOOLS???.ARC", "TOOLS", "ARC", true},
  };
  for (const Case& c : cases) {
    DirEntry entry;
    entry.shortBase = c.base;
    entry.shortExt = c.ext;
    EXPECT_EQ(MatchesPattern(c.pattern, entry), c.matches) << c.pattern << " " << c.base;
  }
}

TEST_F(DirCommandTest, AnIncludeListListsEveryMatchOnceInOneOrder) {
  tree.WriteFile("a/back.zip", "zip");
  tree.WriteFile("a/alpha.lzh", "lzh");
  tree.WriteFile("a/games.lha", "lha");
  std::string out;
  // GAMES.ARC and GAMES.LHA each match two of the patterns, their own extension and "G*.*", yet
  // appear once. The order is by base and then extension across the whole list, not pattern by
  // pattern.
  EXPECT_EQ(RunDir(drives, "A:\\*.ARC;*.ZIP;*.LZH;*.LHA;G*.*", DirForm::kNormal, out), "");
  const std::vector<std::string> lines = CrLfLines(out);
  ASSERT_EQ(lines.size(), 12u);
  const char* names[] = {"ALPHA    LZH", "BACK     ZIP", "GAMES    ARC", "GAMES    LHA",
                         "MYCOLL~1 ARC", "OLD      ARC", "TOOLS    ARC"};
  for (std::size_t i = 0; i < std::size(names); ++i)
    EXPECT_EQ(lines[4 + i].substr(0, 12), names[i]);
  ExpectSummary(lines[11], "        7");
  // A single pattern is a list of one; a list that matches nothing lists nothing.
  out.clear();
  // `out` had to be cleared first because RunDir appends. Without a match only the four header
  // lines come.
  EXPECT_EQ(RunDir(drives, "A:\\*.ARJ;*.ZOO", DirForm::kNormal, out), std::string(kFileNotFound));
  EXPECT_EQ(CrLfLines(out).size(), 4u);
}

TEST_F(DirCommandTest, AnEmptyDriveIsNotReadyAndListsNothing) {
  // Ejecting keeps the letter mapped, so the answer is "Not ready" and not the invalid drive
  // message.
  drives.Eject('A');
  for (const DirForm form : {DirForm::kNormal, DirForm::kWide}) {
    std::string out;
    EXPECT_EQ(RunDir(drives, "A:\\*.ARC", form, out), "Not ready reading drive A");
    EXPECT_EQ(out, "");
  }
}

// A volume that read a directory only up to damage.
class DamagedFileSystem : public MemoryFileSystem {
 public:
  // Only the listing of "/a" reports damage; the entries themselves come from the base class as
  // usual.
  std::string ListingDamage(const std::string& path) override {
    return path == "/a" ? "directory's cluster chain is broken" : "";
  }
};

TEST_F(DirCommandTest, ADirectoryReadInPartListsWhatWasReadAndSaysWhy) {
  DamagedFileSystem damaged;
  damaged.WriteFile("/a/TOOLS.ARC", "tools");
  damaged.WriteFile("/a/README.TXT", "read me");
  drives.Map('D', damaged, "/a");
  std::string out;
  EXPECT_EQ(RunDir(drives, "D:\\*.ARC", DirForm::kNormal, out),
            "Damaged disk: directory's cluster chain is broken");
  const std::vector<std::string> lines = CrLfLines(out);
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[4].substr(0, 12), "TOOLS    ARC");
  ExpectSummary(lines[5], "        1");
  out.clear();
  // Damage takes precedence over "File not found": the file looked for may lie in the part that
  // was not read.
  EXPECT_EQ(RunDir(drives, "D:\\*.COM", DirForm::kNormal, out),
            "Damaged disk: directory's cluster chain is broken")
      << "no match, but the damage is what the user must hear of";
}

}  // namespace
}  // namespace mirnovet
