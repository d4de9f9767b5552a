// The descriptors of a run on real files: the directories a disk's run keeps
// open, its listings and its catalogue are all closed once the run is over,
// whether it reached the closing menu or stopped at a file it could not use.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>
#include <string>

#include "platform/drives/drives.h"
#include "support/faults_disk.h"
#include "support/temp_tree.h"

namespace mirnovet {
namespace {

// What this process has open, as the names /proc/self/fd shows.
std::multiset<std::string> OpenDescriptors() {
  std::multiset<std::string> open;
  DIR* dir = ::opendir("/proc/self/fd");
  if (dir == nullptr) return open;
  const int own = ::dirfd(dir);
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name == "." || name == ".." || name == std::to_string(own)) continue;
    char target[4096];
    const ssize_t length = ::readlink(("/proc/self/fd/" + name).c_str(), target, sizeof target - 1);
    open.insert(length < 0 ? name : std::string(target, static_cast<std::size_t>(length)));
  }
  ::closedir(dir);
  return open;
}

TEST(RunDescriptorsTest, NothingTheRunOpenedStaysOpenAfterIt) {
  struct Case {
    const char* what;
    bool failing;
  };
  for (const Case c : {Case{"a run to the closing menu", false},
                       Case{"a run that stops at its catalogue", true}}) {
    SCOPED_TRACE(c.what);
    testing::TempTree tree;
    tree.WriteFile("a/ARCS/" + testing::FaultsArchiveName(1), testing::FaultsArchive(1, 3));
    tree.WriteFile("a/ARCS/" + testing::FaultsArchiveName(2), testing::FaultsArchive(2, 2));
    tree.MakeDirectory("c/cat");
    tree.MakeDirectory("t/tmp");
    // A FIFO for a catalogue stops the run at the first archive, with the
    // listings and the directories open.
    if (c.failing) {
      ASSERT_EQ(::mkfifo(tree.At("c/cat/CATALOG.TXT").c_str(), 0644), 0);
    }
    Drives drives;
    drives.Map('A', tree.At("a"));
    drives.Map('C', tree.At("c"));
    drives.Map('T', tree.At("t"));
    const std::multiset<std::string> before = OpenDescriptors();
    const testing::OneKeyRunResult result = testing::RunAnsweringOneKey(
        drives, {"A:\\ARCS", "C:\\CAT", "T:\\TMP", "CATALOG.TXT"}, c.failing);
    EXPECT_TRUE(result.ended);
    EXPECT_EQ(result.message.empty(), !c.failing) << result.message;
    EXPECT_EQ(OpenDescriptors(), before);
    if (!c.failing) {
      EXPECT_EQ(testing::WholeLines(tree.ReadFile("c/cat/CATALOG.TXT")), 5u);
    }
  }
}

}  // namespace
}  // namespace mirnovet
