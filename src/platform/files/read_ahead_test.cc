#include "platform/files/read_ahead.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "support/temp_tree.h"

namespace mirnovet {
namespace {

int OpenDescriptors() {
  int count = 0;
  DIR* dir = ::opendir("/proc/self/fd");
  while (const dirent* entry = ::readdir(dir)) count += entry->d_name[0] != '.';
  ::closedir(dir);
  return count;
}

// A directory of files and, in the middle of their order, a FIFO that no
// one writes to: a reader that opened it to read would wait for ever.
class ReadAheadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int i = 0; i < 100; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "F%03d.ARC", i);
      const std::string path = tree_.path() + "/" + name;
      if (i == 50) {
        ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
      } else {
        std::FILE* file = std::fopen(path.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        std::fputs("some archive", file);
        std::fclose(file);
      }
      names_->Add(name);
    }
    names_->Seal();
    dirFd_ = ::open(tree_.path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(dirFd_, 0);
  }
  void TearDown() override { ::close(dirFd_); }

  testing::TempTree tree_;
  std::shared_ptr<ListedNames> names_ = std::make_shared<ListedNames>();
  int dirFd_ = -1;
};

TEST_F(ReadAheadTest, ReadsPastAFifoAndLeavesNoDescriptorOpenOnceDone) {
  const int before = OpenDescriptors();
  {
    ReadAhead ahead(dirFd_, names_);
    for (std::size_t i = 0; i < names_->size(); ++i) ahead.Reached();
  }
  EXPECT_EQ(OpenDescriptors(), before);
}

TEST_F(ReadAheadTest, StopsAtOnceWhenTheRunEndsEarly) {
  const int before = OpenDescriptors();
  { ReadAhead ahead(dirFd_, names_); }
  EXPECT_EQ(OpenDescriptors(), before);
}

// The names a listing found but did not keep as files are looked at too:
// entries that are gone, links to nowhere and links to a FIFO are each
// looked at without being followed or opened, and nothing stays open.
TEST_F(ReadAheadTest, LooksPastEntriesThatAreNotFilesAndLeavesNothingOpen) {
  const std::string root = tree_.path() + "/";
  ASSERT_EQ(::symlink("NOWHERE.ARC", (root + "DANGLE.ARC").c_str()), 0);
  ASSERT_EQ(::symlink("F050.ARC", (root + "TOFIFO.ARC").c_str()), 0);
  auto names = std::make_shared<ListedNames>();
  const std::vector<std::string> odd = {"GONE.ARC", "DANGLE.ARC", "TOFIFO.ARC"};
  for (const std::string& name : odd) names->Add(name);
  for (std::size_t i = 0; i < names_->size(); ++i) names->Add(names_->At(i));
  names->Seal([&odd](std::size_t index) { return index >= odd.size(); });
  ASSERT_EQ(names->size(), names_->size());
  const int before = OpenDescriptors();
  {
    ReadAhead ahead(dirFd_, names);
    for (std::size_t i = 0; i < names->size(); ++i) ahead.Reached();
  }
  EXPECT_EQ(OpenDescriptors(), before);
}

}  // namespace
}  // namespace mirnovet
