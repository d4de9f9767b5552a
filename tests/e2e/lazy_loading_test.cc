// What a batch run loads and unpacks for an image: no image loads the
// disk-image library (The Sleuth Kit), and a compressed floppy is unpacked
// only as far as its files are read.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/arc_corpus.h"
#include "support/disk_containers.h"
#include "support/disk_images.h"
#include "support/e2e_program.h"
#include "support/run_command.h"
#include "support/temp_tree.h"

namespace mirnovet::testing {
namespace {

class LazyLoadingTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    tree_ = new TempTree;
    const TempTree& tree = *tree_;
    tree.MakeDirectory("files/SUB");
    MakeArcArchive(tree.At("files/GAMES.ARC"),
                   {{"CHESS.EXE", "MZ" + std::string(4000, 'x'), "1999-12-31 23:59:58"}});
    MakeArcArchive(tree.At("files/SUB/TOOLS.ARC"),
                   {{"LIST.COM", std::string(30000, 'l'), "1988-02-15 09:30:12"}});
    MakeFatImage(tree.At("floppy.img"), tree.At("files"), {12, 1440, "FLOPPY", 0});
    MakeIsoImage(tree.At("cd.iso"), tree.At("files"), {"CD", false, false});
    MakeRawCd(tree.At("cd.iso"), tree.At("cd.bin"), false, 2352, tree.At("cd.cue"));
    MakeFatImage(tree.At("fat32.img"), tree.At("files"), {32, 40 * 1024, "BIG", 0});
    MakePartitionedDisk(tree.At("hd.img"), {tree.At("files")}, {tree.At("files")},
                        {"FIRST", "SECOND"});
  }
  static void TearDownTestSuite() { delete tree_; }
  static std::string At(const std::string& relative) { return tree_->At(relative); }

  static CommandResult Batch(const std::vector<std::string>& disks,
                             const std::vector<std::string>& environment = {}) {
    std::vector<std::string> argv = {kMirnovetBinary, "--batch", "-r", "-q", "-o", "-"};
    argv.insert(argv.end(), disks.begin(), disks.end());
    return RunCommand(argv, environment);
  }

  static TempTree* tree_;
};

TempTree* LazyLoadingTest::tree_ = nullptr;

// The library and the fifty it pulls in come with no image: the FAT
// volumes of a floppy, of a FAT32 disk and of a hard disk's partitions are
// read by hand, as are a CD and its raw sectors.
TEST_F(LazyLoadingTest, NoImageLoadsTheDiskImageLibrary) {
  for (const char* disk : {"cd.iso", "cd.cue", "cd.bin", "floppy.img", "fat32.img", "hd.img"}) {
    SCOPED_TRACE(disk);
    const CommandResult result = Batch({At(disk)}, {"LD_DEBUG=libs"});
    EXPECT_EQ(result.exitStatus, 0) << result.error;
    EXPECT_NE(result.output.find("LIST.COM"), std::string::npos) << result.output;
    // The dynamic loader names every library it loads.
    EXPECT_NE(result.error.find("libc.so"), std::string::npos) << result.error;
    EXPECT_EQ(result.error.find("libtsk"), std::string::npos);
  }
}

// A floppy gzipped with far more zeros after it than any disk of its kind
// held, and the floppy zipped, give the lines the floppy gives: the reads
// that go back to its FAT and directories after its files are answered
// from what was unpacked.
TEST_F(LazyLoadingTest, ACompressedFloppyGivesTheLinesOfThePlainOne) {
  const TempTree work;
  {
    std::filesystem::copy_file(At("floppy.img"), work.At("padded.img"));
    std::filesystem::resize_file(work.At("padded.img"), std::uint64_t{200} << 20);
  }
  MakeGzip(work.At("padded.img"), work.At("padded.img.gz"));
  MakeGzip(At("floppy.img"), work.At("floppy.img.gz"));
  MakeZip(work.At("floppy.zip"), {At("floppy.img")});
  const CommandResult plain = Batch({At("floppy.img")});
  ASSERT_EQ(plain.exitStatus, 0) << plain.error;
  ASSERT_NE(plain.output.find("LIST.COM"), std::string::npos);
  for (const char* disk : {"padded.img.gz", "floppy.img.gz", "floppy.zip"}) {
    SCOPED_TRACE(disk);
    const CommandResult compressed = Batch({work.At(disk)});
    EXPECT_EQ(compressed.exitStatus, 0) << compressed.error;
    EXPECT_EQ(compressed.output, plain.output);
  }
}

}  // namespace
}  // namespace mirnovet::testing
