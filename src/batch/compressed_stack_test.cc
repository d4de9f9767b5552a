// A stack of gzipped and zipped floppies catalogues as the same floppies
// uncompressed do, byte for byte; and a damaged one among them is reported
// at its own disk with the words a run over it alone gives.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "batch/batch_run.h"
#include "support/disk_containers.h"
#include "support/disk_images.h"
#include "support/run_command.h"
#include "support/temp_tree.h"

namespace mirnovet {
namespace {

using testing::TempTree;

constexpr int kDisks = 12;

// Words and numbers from a fixed seed: text that ARC packs to about half.
std::string Words(unsigned seed, std::size_t bytes) {
  static const char* const kWords[] = {"disk",  "archive", "member", "record", "index",
                                       "drive", "table",   "byte",   "listing"};
  std::mt19937 random(seed);
  std::string text;
  while (text.size() < bytes) {
    text += kWords[random() % std::size(kWords)];
    text += std::to_string(random() % 100000);
    text += random() % 9 == 0 ? "\r\n" : " ";
  }
  return text;
}

// Floppy `n`: DISKn, two archives made by arc of text files whose bytes
// reach well past the first 64 KiB of the disk.
std::string MakeFloppy(const TempTree& tree, int n) {
  const std::string dir = "content" + std::to_string(n);
  tree.MakeDirectory(dir);
  tree.MakeDirectory(dir + "/files");
  for (int a = 0; a < 2; ++a) {
    const std::string archive = tree.At(dir + "/PART" + std::to_string(a) + ".ARC");
    for (int f = 0; f < 3; ++f) {
      const std::string name = dir + "/files/F" + std::to_string(a) + std::to_string(f) + ".TXT";
      tree.WriteFile(name, Words(static_cast<unsigned>(n * 10 + a * 3 + f), 40000));
      const testing::CommandResult added =
          testing::RunCommand({"arc", "a", archive, tree.At(name)});
      EXPECT_EQ(added.exitStatus, 0) << added.error;
    }
  }
  std::filesystem::remove_all(tree.At(dir + "/files"));
  const std::string image = tree.At("D" + std::to_string(n) + ".IMG");
  testing::MakeFatImage(image, tree.At(dir), {12, 1440, "DISK" + std::to_string(n), 0});
  return image;
}

struct BatchResult {
  int status = -1;
  std::string catalogue;
  std::string problems;
};

BatchResult RunOver(const TempTree& tree, const std::vector<std::string>& disks) {
  std::filesystem::remove(tree.At("CATALOG.TXT"));
  BatchOptions options;
  options.output = tree.At("CATALOG.TXT");
  options.disks = disks;
  options.quiet = true;
  std::FILE* error = std::tmpfile();
  BatchResult run;
  run.status = RunBatch(options, error);
  std::rewind(error);
  char buffer[4096];
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, error)) > 0;) {
    run.problems.append(buffer, got);
  }
  std::fclose(error);
  run.catalogue = tree.ReadFile("CATALOG.TXT");
  return run;
}

class CompressedStackTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    tree_ = new TempTree;
    for (int n = 0; n < kDisks; ++n) {
      const std::string image = MakeFloppy(*tree_, n);
      plain_.push_back(image);
      gzipped_.push_back(image + ".gz");
      testing::MakeGzip(image, gzipped_.back());
      zipped_.push_back(tree_->At("D" + std::to_string(n) + ".ZIP"));
      testing::MakeZip(zipped_.back(), {image});
    }
  }
  static void TearDownTestSuite() {
    delete tree_;
    tree_ = nullptr;
    plain_.clear();
    gzipped_.clear();
    zipped_.clear();
  }

  static inline TempTree* tree_ = nullptr;
  static inline std::vector<std::string> plain_, gzipped_, zipped_;
};

TEST_F(CompressedStackTest, CataloguesAsTheUncompressedFloppies) {
  const BatchResult plain = RunOver(*tree_, plain_);
  ASSERT_EQ(plain.status, kBatchAllRead) << plain.problems;
  ASSERT_NE(plain.catalogue.find("DISK11"), std::string::npos);
  // Every third disk plain, gzipped or zipped, so that the kinds meet in
  // one stack.
  std::vector<std::string> mixed;
  for (int n = 0; n < kDisks; ++n)
    mixed.push_back((n % 3 == 0 ? plain_ : n % 3 == 1 ? gzipped_ : zipped_)[n]);
  for (const std::vector<std::string>* stack : {&gzipped_, &zipped_, &mixed}) {
    const BatchResult run = RunOver(*tree_, *stack);
    EXPECT_EQ(run.status, kBatchAllRead) << run.problems;
    EXPECT_EQ(run.problems, "");
    EXPECT_EQ(run.catalogue, plain.catalogue);
  }
}

// A gzipped floppy cut inside its archives, its trailer put back so that
// its size still reads right: the archives before the cut are listed and
// those after are reported, as a run over that disk alone does it.
TEST_F(CompressedStackTest, ADamagedDiskIsReportedAsItIsAlone) {
  const std::string cut = tree_->At("CUT.IMG.gz");
  std::filesystem::copy_file(gzipped_[4], cut);
  const std::uintmax_t packed = std::filesystem::file_size(cut);
  std::string bytes = tree_->ReadFile("CUT.IMG.gz");
  bytes = bytes.substr(0, packed * 9 / 10) + bytes.substr(bytes.size() - 4);
  tree_->WriteFile("CUT.IMG.gz", bytes);
  std::vector<std::string> stack = gzipped_;
  stack[4] = cut;
  BatchResult alone;
  std::string catalogue, problems;
  for (const std::string& disk : stack) {
    alone = RunOver(*tree_, {disk});
    catalogue += alone.catalogue;
    problems += alone.problems;
  }
  // Cut inside an archive: read in its turn, not refused at its opening.
  ASSERT_NE(problems.find(".ARC: "), std::string::npos) << problems;
  const BatchResult run = RunOver(*tree_, stack);
  EXPECT_EQ(run.status, kBatchSomethingNotRead);
  EXPECT_EQ(run.problems, problems);
  EXPECT_EQ(run.catalogue, catalogue);
}

}  // namespace
}  // namespace mirnovet
