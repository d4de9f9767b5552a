// What the host file system keeps while a run holds it: the directories
// it was asked about, and the regular files a listing found.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/dos/arc_lister.h"
#include "platform/drives/drives.h"
#include "platform/files/host_file_system.h"
#include "support/temp_tree.h"

namespace mirnovet {
namespace {

class HostHoldTest : public ::testing::Test {
 protected:
  std::string At(const std::string& name) const { return tree_.At(name); }
  void List(const std::string& relative) {
    std::vector<DirectoryItem> items;
    ASSERT_EQ(files_.ListDirectory(At(relative), items), 0);
  }
  std::string Listing(const std::string& name) {
    std::string out;
    WriteArcListing(files_, At(name), "A:\\T.ARC", out, EntryKind::kRegular);
    return out;
  }

  testing::TempTree tree_;
  FileSystem& files_ = HostFileSystem();
};

// Only plain regular files count, only as the listing found them, and only
// while the hold lasts.
TEST_F(HostHoldTest, AListingTellsItsRegularFilesForTheHoldOnly) {
  tree_.WriteFile("a/GAMES.ARC", "x");
  tree_.WriteFile("a/sub/IN.ARC", "x");
  ASSERT_EQ(::mkfifo(At("a/PIPE.ARC").c_str(), 0644), 0);
  ASSERT_EQ(::symlink(At("a/GAMES.ARC").c_str(), At("a/LINK.ARC").c_str()), 0);
  {
    const FileSystemHold hold(files_);
    EXPECT_FALSE(files_.ListedAsRegular(At("a/GAMES.ARC")));  // nothing listed yet
    List("a");
    tree_.WriteFile("a/LATER.ARC", "x");
    const struct {
      std::string name;
      bool regular;
    } cases[] = {
        {"a/GAMES.ARC", true},   {"a/PIPE.ARC", false},  {"a/LINK.ARC", false},  {"a/sub", false},
        {"a/sub/IN.ARC", false}, {"a/LATER.ARC", false}, {"a/games.arc", false}, {"a", false},
        {"a/", false},
    };
    for (const auto& c : cases) EXPECT_EQ(files_.ListedAsRegular(At(c.name)), c.regular) << c.name;
    { const FileSystemHold inner(files_); }
    EXPECT_TRUE(files_.ListedAsRegular(At("a/GAMES.ARC"))) << "an inner hold ends nothing";
  }
  EXPECT_FALSE(files_.ListedAsRegular(At("a/GAMES.ARC")));
}

// A listing that cannot be made leaves nothing of an earlier one standing.
TEST_F(HostHoldTest, AListingThatFailsForgetsTheOneBefore) {
  tree_.WriteFile("a/GAMES.ARC", "x");
  const FileSystemHold hold(files_);
  List("a");
  ASSERT_TRUE(files_.ListedAsRegular(At("a/GAMES.ARC")));
  // No descriptor left to read the listing with (root reads a directory
  // whatever its mode, so the limit is what makes it fail).
  rlimit limits{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limits), 0);
  const int next = ::dup(0);
  ASSERT_GE(next, 0);
  ::close(next);
  rlimit none = limits;
  none.rlim_cur = static_cast<rlim_t>(next);
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &none), 0);
  std::vector<DirectoryItem> items;
  const int failure = files_.ListDirectory(At("a"), items);
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &limits), 0);
  EXPECT_EQ(failure, EMFILE);
  EXPECT_FALSE(files_.ListedAsRegular(At("a/GAMES.ARC")));
}

// A directory is kept for one hold: a name created in it during the hold
// goes where the hold began, and the next hold finds the directory that is
// there by then.
TEST_F(HostHoldTest, AReplacedDirectoryIsFoundAnewByTheNextHold) {
  tree_.MakeDirectory("c");
  int error = 0;
  {
    const FileSystemHold hold(files_);
    ASSERT_EQ(
        files_.OpenForWriting(At("c/temp1.$$$"), Creation::kCreate, Placement::kAtOffset, error)
            ->WriteAll(0, "one"),
        0);
    ASSERT_EQ(std::rename(At("c").c_str(), At("c.old").c_str()), 0);
    tree_.MakeDirectory("c");
    ASSERT_EQ(
        files_.OpenForWriting(At("c/temp1.$$$"), Creation::kMustExist, Placement::kAtOffset, error)
            ->WriteAll(0, "two"),
        0);
    EXPECT_EQ(files_.Remove(At("c/temp1.$$$")), 0);
    EXPECT_FALSE(tree_.Exists("c.old/temp1.$$$"));
  }
  {
    const FileSystemHold hold(files_);
    EXPECT_NE(
        files_.OpenForWriting(At("c/temp1.$$$"), Creation::kCreate, Placement::kAtOffset, error),
        nullptr);
  }
  EXPECT_TRUE(tree_.Exists("c/temp1.$$$"));
  EXPECT_FALSE(tree_.Exists("c.old/temp1.$$$"));
}

// A directory removed during a hold makes nothing anywhere else.
TEST_F(HostHoldTest, NothingIsMadeInADirectoryRemovedDuringTheHold) {
  tree_.MakeDirectory("c");
  const FileSystemHold hold(files_);
  EntryInfo info;
  EXPECT_EQ(files_.LookUp(At("c/CATALOG.TXT"), info, FileSystem::Links::kFollow), ENOENT);
  ASSERT_EQ(::rmdir(At("c").c_str()), 0);
  int error = 0;
  EXPECT_EQ(
      files_.OpenForWriting(At("c/CATALOG.TXT"), Creation::kCreate, Placement::kAppend, error),
      nullptr);
  EXPECT_EQ(error, ENOENT);
  EXPECT_FALSE(tree_.Exists("c"));
}

// An archive that a listing found as a regular file and that was then put
// back as something else is told for what it is by then: a link to a FIFO
// is looked through before anything is opened, and a FIFO or a directory
// in its place is opened without waiting and refused.
TEST_F(HostHoldTest, AnArchiveSwappedAfterTheListingIsToldForWhatItIsNow) {
  for (const char* name : {"LINKED.ARC", "PIPE.ARC", "DIR.ARC", "GONE.ARC"}) {
    tree_.WriteFile(std::string("a/") + name, "");
  }
  ASSERT_EQ(::mkfifo(At("fifo").c_str(), 0644), 0);
  const FileSystemHold hold(files_);
  List("a");
  ASSERT_EQ(::unlink(At("a/LINKED.ARC").c_str()), 0);
  ASSERT_EQ(::symlink(At("fifo").c_str(), At("a/LINKED.ARC").c_str()), 0);
  ASSERT_EQ(::unlink(At("a/PIPE.ARC").c_str()), 0);
  ASSERT_EQ(::mkfifo(At("a/PIPE.ARC").c_str(), 0644), 0);
  ASSERT_EQ(::unlink(At("a/DIR.ARC").c_str()), 0);
  tree_.MakeDirectory("a/DIR.ARC");
  ASSERT_EQ(::unlink(At("a/GONE.ARC").c_str()), 0);
  const struct {
    std::string name;
    std::string line;
  } cases[] = {
      {"a/LINKED.ARC", "Cannot list A:\\T.ARC: it is a FIFO, not an archive"},
      {"a/PIPE.ARC", "Cannot list A:\\T.ARC: it is a FIFO, not an archive"},
      {"a/DIR.ARC", "Cannot list A:\\T.ARC: it is a directory, not an archive"},
      {"a/GONE.ARC", "Cannot list A:\\T.ARC: No such file or directory"},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(files_.ListedAsRegular(At(c.name))) << c.name;
    EXPECT_EQ(Listing(c.name), c.line + "\r\n") << c.name;
  }
}

// The drives hold each file system once, however many letters share it.
TEST_F(HostHoldTest, TheDrivesHoldEachFileSystemForAsLongAsTheyAreHeld) {
  tree_.WriteFile("a/GAMES.ARC", "x");
  Drives drives;
  drives.Map('A', At("a"));
  drives.Map('C', At(""));
  {
    const DrivesHold held(drives);
    List("a");
    const std::optional<ResolvedPath> listed =
        drives.Resolve("A:\\GAMES.ARC", ResolveMode::kCreate, Freshness::kListingWillDo);
    ASSERT_TRUE(listed);
    EXPECT_EQ(listed->kind, EntryKind::kRegular);
  }
  EXPECT_FALSE(files_.ListedAsRegular(At("a/GAMES.ARC")));
}

}  // namespace
}  // namespace mirnovet
