/*
 * Checks the drive table against real directories: DOS paths are resolved, directories changed and
 * drives selected, and the outcome is compared with host names. The fixture's tests work in a
 * temporary tree with A: and C: mapped and A: current below its root, so relative paths have a
 * known base. The environment tests instead build their drives from variables set for one test and
 * from the process's working directory, which they read but do not change. The last test compares
 * a plain look-up with one that may rely on a listing made during a hold.
 */
#include "platform/drives/drives.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <optional>

#include "support/disk_images.h"
#include "support/temp_tree.h"

namespace mirnovet {
namespace {

class DrivesTest : public ::testing::Test {
 protected:
  DrivesTest() {
    // This file lies beside drive A's root, not below it, so a path that reached it would show
    // that '..' had left the drive.
    tree.WriteFile("outside.txt", "");
    tree.WriteFile("a/tools.arc", "");
    tree.WriteFile("a/Games.ARC", "");
    tree.WriteFile("a/my collection.arc", "");
    tree.WriteFile("a/readme", "");
    tree.WriteFile("a/OLD.ARC/inner.txt", "");
    tree.MakeDirectory("a/Sub Dir/deeper");
    drives.Map('A', tree.At("a"));
    // No directory "c" exists yet; the test that enters C:\WORK makes it.
    drives.Map('C', tree.At("c"));
    drives.SetCurrent('A', "Sub Dir");
  }
  // The resolved host path relative to drive A's root, or nullopt.
  std::optional<std::string> Relative(std::string_view dosPath,
                                      ResolveMode mode = ResolveMode::kExisting) {
    const auto resolved = drives.Resolve(dosPath, mode);
    if (!resolved) return std::nullopt;
    const std::string root = tree.At("a");
    // A path that does not begin with A's root comes back marked, so it matches none of the
    // expected names.
    if (resolved->hostPath.rfind(root, 0) != 0) return "outside: " + resolved->hostPath;
    std::string rest = resolved->hostPath.substr(root.size());
    // At the root nothing is left, and substr(1) of an empty string would throw; below it the
    // first character is the separator, so "/tools.arc" becomes "tools.arc".
    return rest.empty() ? rest : rest.substr(1);
  }

  testing::TempTree tree;
  Drives drives;
};

TEST_F(DrivesTest, ResolvesDosPaths) {
  // A letter without a backslash starts from the drive's current directory, so "A:" gives "Sub
  // Dir" and "A:..\TOOLS.ARC" climbs to the root first. Surplus '..' stay at the root, which is
  // why "A:\..\outside.txt" finds nothing. Doubled separators count as one, and a file cannot
  // serve as a directory.
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"A:\\TOOLS.ARC", "tools.arc"},
      {"a:\\tools.arc", "tools.arc"},
      {"A:\\games.arc", "Games.ARC"},
      {"A:\\MYCOLL~1.ARC", "my collection.arc"},
      {"A:\\README.", "readme"},
      {"A:\\", ""},
      {"A:", "Sub Dir"},
      {"A:\\..\\..\\TOOLS.ARC", "tools.arc"},
      {"A:\\..\\outside.txt", std::nullopt},
      {"A:\\\\OLD.ARC\\\\inner.txt", "OLD.ARC/inner.txt"},
      {"A:/old.arc/INNER.TXT", "OLD.ARC/inner.txt"},
      {"A:DEEPER", "Sub Dir/deeper"},
      {"A:.\\deeper\\.", "Sub Dir/deeper"},
      {"A:..\\TOOLS.ARC", "tools.arc"},
      {"A:\\SUBDIR~1\\DEEPER", "Sub Dir/deeper"},
      {"A:\\sub dir\\DEEPER\\", "Sub Dir/deeper"},
      {"\\TOOLS.ARC", "tools.arc"},
      {"A:\\NOPE.ARC", std::nullopt},
      {"A:\\TOOLS.ARC\\X", std::nullopt},
      {"B:\\TOOLS.ARC", std::nullopt},
      {"1:\\TOOLS.ARC", std::nullopt},
  };
  for (const auto& [dosPath, expected] : cases) EXPECT_EQ(Relative(dosPath), expected) << dosPath;
}

TEST_F(DrivesTest, ResolvingAFileToCreateKeepsItsNameAsWritten) {
  EXPECT_EQ(Relative("A:\\temp0.$$$", ResolveMode::kCreate), "temp0.$$$");
  // A last component that does exist takes its host spelling, even when a file is to be created.
  EXPECT_EQ(Relative("A:\\TOOLS.arc", ResolveMode::kCreate), "tools.arc");
  // Only the last name is kept as written; the directories before it are still matched and must
  // exist.
  EXPECT_EQ(Relative("A:\\SUBDIR~1\\New.Txt", ResolveMode::kCreate), "Sub Dir/New.Txt");
  EXPECT_EQ(Relative("A:\\NODIR\\NEW.TXT", ResolveMode::kCreate), std::nullopt);
  // DosDirectory joins the host names, not the aliases the path was written with.
  EXPECT_EQ(drives.Resolve("A:\\SUBDIR~1\\DEEPER")->DosDirectory(), "Sub Dir\\deeper");
}

// Found by fuzzing: a NUL inside a component went on into the host path,
// where "..\0" passed the lookup as the drive root's parent.
TEST_F(DrivesTest, APathEndsAtItsFirstNul) {
  using namespace std::string_literals;
  // The s suffix keeps the bytes after the NUL; a plain C string would end there before the
  // resolver saw it.
  const std::pair<std::string, std::optional<std::string>> cases[] = {
      {"A:\\..\0\\outside.txt"s, ""},
      {"A:\\..\0x"s, ""},
      {"A:\\TOOLS.ARC\0junk"s, "tools.arc"},
      {"A:\\NEW.TXT\0\0"s, "NEW.TXT"},
  };
  for (const auto& [dosPath, expected] : cases) {
    EXPECT_EQ(Relative(dosPath, ResolveMode::kCreate), expected) << dosPath;
  }
  // If the tail after the NUL counted, its two '..' would lead back to the root.
  EXPECT_TRUE(drives.ChangeDirectory("A:\\SUBDIR~1\\DEEPER\0\\..\\.."s));
  EXPECT_EQ(drives.CurrentDirectory('A'), "Sub Dir\\deeper");
  // What is left is "A:" alone, which names no directory to change to.
  EXPECT_FALSE(drives.ChangeDirectory("A:\0\\SUBDIR~1"s));
}

TEST_F(DrivesTest, AFileMadeAfterALookupIsFound) {
  // This miss may leave a listing of the root in the cache, which must not answer the second
  // look-up. As the new file is in lower case, it has to be found by a search that ignores case.
  EXPECT_EQ(Relative("A:\\NEWFILE.TXT"), std::nullopt);
  tree.WriteFile("a/newfile.txt", "");
  EXPECT_EQ(Relative("A:\\NEWFILE.TXT"), "newfile.txt");
}

TEST_F(DrivesTest, ChangeDirectoryChangesOnlyThatDrivesDirectory) {
  tree.MakeDirectory("c/work");
  EXPECT_TRUE(drives.ChangeDirectory("C:\\WORK"));
  EXPECT_EQ(drives.CurrentDrive(), 'A');
  EXPECT_EQ(drives.CurrentDirectory('C'), "work");
  EXPECT_EQ(drives.CurrentDirectory('A'), "Sub Dir");

  EXPECT_TRUE(drives.ChangeDirectory("deeper"));
  EXPECT_EQ(drives.CurrentDirectory('A'), "Sub Dir\\deeper");
  // The current directory is two levels deep, so the third '..' has nowhere to go; the change
  // still succeeds and ends at the root.
  EXPECT_TRUE(drives.ChangeDirectory("..\\..\\.."));
  EXPECT_EQ(drives.CurrentDirectory('A'), "");

  // In order: an empty path, a drive alone, a file, a missing name and an unmapped drive.
  for (const char* refused : {"", "A:", "TOOLS.ARC", "NOPE", "B:\\"}) {
    EXPECT_FALSE(drives.ChangeDirectory(refused)) << refused;
  }
  EXPECT_EQ(drives.CurrentDirectory('A'), "");
}

TEST_F(DrivesTest, ADirectoryTooLongForDosCannotBeEntered) {
  // 62 characters of 8.3 names, then one more directory.
  const std::string deep = "ABCDEFGH\\ABCDEFGH\\ABCDEFGH\\ABCDEFGH\\ABCDEFGH\\ABCDEFGH\\ABCDEFGH";
  tree.MakeDirectory("a/ABCDEFGH/ABCDEFGH/ABCDEFGH/ABCDEFGH/ABCDEFGH/ABCDEFGH/ABCDEFGH/X");
  // The length of the directory arrived at counts, not that of the path as typed: "X\.." ends at
  // 62 characters, within the limit of 63.
  EXPECT_TRUE(drives.ChangeDirectory("A:\\" + deep + "\\X\\.."));
  // "\X" brings the 62 characters to 64, one over the limit.
  EXPECT_FALSE(drives.ChangeDirectory("A:\\" + deep + "\\X"));
  EXPECT_EQ(drives.CurrentDirectory('A'), deep);
}

// DOS counts the names that "dir" shows, not the host names behind them.
TEST_F(DrivesTest, ALongHostNameCountsAsItsAlias) {
  // The host path has 60 + 1 + 4 = 65 characters, too many by itself, while "XXXXXX~1\ABCD" has
  // 13.
  const std::string name(60, 'x');
  tree.MakeDirectory("a/" + name + "/abcd");
  EXPECT_TRUE(drives.ChangeDirectory("A:\\XXXXXX~1\\ABCD"));
  EXPECT_EQ(drives.CurrentDirectory('A'), name + "\\abcd");
}

TEST_F(DrivesTest, SelectDriveRefusesAnUnmappedLetter) {
  EXPECT_FALSE(drives.SelectDrive('B'));
  EXPECT_EQ(drives.CurrentDrive(), 'A');
  EXPECT_TRUE(drives.SelectDrive('c'));
  EXPECT_EQ(drives.CurrentDrive(), 'C');
}

// Sets an environment variable for one test and puts the old value back.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    // The old value is copied before setenv, which may invalidate the pointer getenv gave.
    if (const char* old = getenv(name)) old_ = old;
    setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    // A variable that was not set is removed again, not left behind empty.
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  // Only the pointer is kept, so the name must outlive this object, as a string literal does.
  const char* name_;
  std::optional<std::string> old_;
};

TEST(DrivesEnvironmentTest, StartsOnTheDriveThatHoldsTheWorkingDirectoryMostClosely) {
  char buffer[4096];
  ASSERT_NE(getcwd(buffer, sizeof buffer), nullptr);
  const std::string cwd{buffer};
  // "/" has no parent to map, and no drive could hold it more closely than C: does.
  ASSERT_NE(cwd, "/");
  const std::size_t slash = cwd.rfind('/');
  // For "/work" the only slash is at 0 and the cut would be empty, hence "/"; "/home/work" gives
  // "/home".
  const std::string parent = slash == 0 ? "/" : cwd.substr(0, slash);
  ScopedEnv unsetC("MIRNOVET_DRIVE_C", "");
  ScopedEnv mapD("MIRNOVET_DRIVE_D", parent + "/");
  ScopedEnv labelD("MIRNOVET_LABEL_D", "UTILS 2");
  const Drives drives = Drives::FromEnvironment();
  EXPECT_EQ(drives.HostRoot('C'), "/");
  // C: at "/" holds the working directory too, but D:'s root is the nearer one.
  EXPECT_EQ(drives.CurrentDrive(), 'D');
  EXPECT_EQ(drives.CurrentDirectory('D'), cwd.substr(slash + 1));
  EXPECT_EQ(drives.Label('D'), "UTILS 2");
  EXPECT_FALSE(drives.IsMapped('E'));
}

TEST(DrivesEnvironmentTest, ADriveVariableMayNameAnImageAndWhatIsNeitherIsRefused) {
  const testing::TempTree tree;
  tree.WriteFile("content/TOOLS.ARC", "x");
  testing::MakeFatImage(tree.At("disk.img"), tree.At("content"), {12, 1440, "FLOPPY", 0});
  tree.WriteFile("notes.txt", "no disk\n");
  ScopedEnv mapA("MIRNOVET_DRIVE_A", tree.At("disk.img"));
  ScopedEnv mapB("MIRNOVET_DRIVE_B", tree.At("notes.txt"));
  ScopedEnv mapD("MIRNOVET_DRIVE_D", tree.At("content"));
  ScopedEnv labelD("MIRNOVET_LABEL_D", "");
  std::string refused;
  const Drives drives = Drives::FromEnvironment(nullptr, &refused);
  // The text gives the variable, its value and the reason.
  EXPECT_EQ(refused, "MIRNOVET_DRIVE_B=" + tree.At("notes.txt") + ": " + std::string(kNoDisk));
  EXPECT_FALSE(drives.IsMapped('B'));
  ASSERT_TRUE(drives.IsMapped('A'));
  EXPECT_EQ(drives.Label('A'), "FLOPPY");
  EXPECT_EQ(drives.DiskName('A'), "disk.img");
  EXPECT_TRUE(drives.Resolve("A:\\TOOLS.ARC").has_value());
  EXPECT_EQ(drives.DiskName('D'), "") << "a directory is named by its letter alone";
  // The image's "/" is no host directory: the working directory is on C:.
  EXPECT_NE(drives.CurrentDrive(), 'A');

  Disk other = *OpenDisk(tree.At("content"), refused);
  other.label = "OTHER";
  // With nowhere to describe a refusal, the text file still set for B: does not count as one.
  const Drives withDisk = Drives::FromEnvironment(&other, nullptr);
  EXPECT_EQ(withDisk.HostRoot('A'), tree.At("content")) << "the disk takes A:'s variable's place";
  EXPECT_EQ(withDisk.Label('A'), "OTHER");

  // Started inside a disk of the changer, the program starts on C:, so that
  // the catalogue does not go with the disk when the next one comes in.
  char buffer[4096];
  ASSERT_NE(getcwd(buffer, sizeof buffer), nullptr);
  Disk here = *OpenDisk(buffer, refused);
  // A: is rooted exactly at the working directory and would be the closest drive if it were not
  // passed over.
  const Drives inside = Drives::FromEnvironment(&here, nullptr);
  EXPECT_EQ(inside.CurrentDrive(), 'C');
}

// An archive a listing of the hold found is resolved as a regular file
// without a look of its own, whatever case it is written in; anything
// else resolves as it would without the listing, to the same host name.
TEST_F(DrivesTest, ArchivesTheHoldListedResolveToTheSameNamesAndKinds) {
  tree.WriteFile("a/lower.arc", "");
  // Now "deeper" and "DEEPER" stand side by side, which needs a host file system that tells case
  // apart.
  tree.MakeDirectory("a/Sub Dir/DEEPER");
  // The hold has to begin before the listing below, since only a listing made during the current
  // hold can stand in for a look.
  const DrivesHold held(drives);
  std::vector<DirectoryItem> items;
  ASSERT_EQ(drives.Files('A')->ListDirectory(tree.At("a"), items), 0);
  // Made after the listing, so that listing cannot vouch for it.
  tree.WriteFile("a/later.arc", "");
  // An empty kind means the look-up reports none, as for a missing name that kCreate lets through.
  const struct {
    const char* dosPath;
    std::optional<std::string> host;
    std::optional<EntryKind> kind;
  } cases[] = {
      {"A:\\tools.arc", "tools.arc", EntryKind::kRegular},
      {"A:\\TOOLS.ARC", "tools.arc", EntryKind::kRegular},
      {"A:\\games.arc", "Games.ARC", EntryKind::kRegular},
      {"A:\\Sub Dir\\..\\LOWER.ARC", "lower.arc", EntryKind::kRegular},
      {"A:\\later.arc", "later.arc", EntryKind::kRegular},  // looked at: made after
      // Found by listing the directory again, which the hold keeps.
      {"A:\\LATER.ARC", "later.arc", EntryKind::kRegular},
      {"A:\\OLD.ARC", "OLD.ARC", EntryKind::kDirectory},
      // The exact name wins over one that differs in case, below a
      // directory written in another case than its own.
      {"A:\\sub dir\\deeper", "Sub Dir/deeper", std::nullopt},
      {"A:\\none.arc", "none.arc", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dosPath);
    const auto plain = drives.Resolve(c.dosPath, ResolveMode::kCreate);
    const auto listed = drives.Resolve(c.dosPath, ResolveMode::kCreate, Freshness::kListingWillDo);
    ASSERT_TRUE(plain && listed);
    // Each case has a host name, the missing file included, so the optional can be read without a
    // check.
    EXPECT_EQ(listed->hostPath, tree.At("a/" + *c.host));
    EXPECT_EQ(listed->hostPath, plain->hostPath);
    EXPECT_EQ(listed->components, plain->components);
    EXPECT_EQ(listed->kind, c.kind);
  }
}

}  // namespace
}  // namespace mirnovet
