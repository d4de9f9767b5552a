#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "platform/drives/disk_changer.h"
#include "platform/drives/open_disk_image.h"
#include "support/disk_containers.h"
#include "support/disk_images.h"
#include "support/run_command.h"
#include "support/temp_tree.h"

namespace mirnovet {
namespace {

using testing::TempTree;

constexpr std::uint64_t kPartitionBytes = 16 * 1024 * 1024;

void Run(const std::vector<std::string>& argv) {
  const testing::CommandResult result = testing::RunCommand(argv, {});
  ASSERT_EQ(result.exitStatus, 0) << argv[0] << ": " << result.error << result.output;
}

// Puts a file system made by `make` (a command line ending in the file it
// formats) in the place of the partition at `offset`.
void Reformat(const std::string& image, std::uint64_t offset, std::vector<std::string> make) {
  const std::string volume = image + ".volume";
  std::filesystem::remove(volume);
  std::ofstream(volume).close();
  std::filesystem::resize_file(volume, kPartitionBytes);
  make.push_back(volume);
  Run(make);
  Run({"dd", "if=" + volume, "of=" + image, "bs=512", "seek=" + std::to_string(offset / 512),
       "conv=notrunc", "status=none"});
  std::filesystem::remove(volume);
}

struct BrokenPartition {
  const char* name;
  std::size_t broken;  // which of the four partitions
  std::function<void(const std::string& image, std::uint64_t offset)> damage;
  const char* reason;
};

void PrintTo(const BrokenPartition& broken, std::ostream* out) {
  *out << broken.name;
}

const BrokenPartition kBroken[] = {
    {"boot_sector_wiped", 1,
     [](const std::string& image, std::uint64_t offset) {
       testing::PatchFile(image, offset, std::vector<std::uint8_t>(512, 0));
     },
     "a FAT partition whose boot sector is damaged"},
    // The program's own check takes a boot sector of nine FATs; the
    // library takes at most eight.
    {"first_refused_by_the_library", 0,
     [](const std::string& image, std::uint64_t offset) {
       testing::PatchFile(image, offset + 16, {9});
     },
     "a FAT partition that cannot be read"},
    {"exfat", 2,
     [](const std::string& image, std::uint64_t offset) {
       Reformat(image, offset, {"mkfs.exfat"});
     },
     "an exFAT partition, which DOS never read"},
    {"ntfs", 3,
     [](const std::string& image, std::uint64_t offset) {
       Reformat(image, offset, {"mkntfs", "-F", "-Q", "-q"});
     },
     "an NTFS partition, which DOS never read"},
};

class BrokenPartitionTest : public ::testing::TestWithParam<BrokenPartition> {};

// A hard disk of four FAT partitions, one of them unreadable: it is still
// one of the four volumes, refused with its reason, and the other three
// are read under their own numbers.
TEST_P(BrokenPartitionTest, IsOneVolumeRefusedAndTheOthersAreRead) {
  const TempTree tree;
  std::vector<std::string> from;
  std::vector<std::string> labels;
  for (int i = 1; i <= 4; ++i) {
    tree.WriteFile("p" + std::to_string(i) + "/FILE" + std::to_string(i) + ".TXT", "x");
    from.push_back(tree.At("p" + std::to_string(i)));
    labels.push_back("PART" + std::to_string(i));
  }
  const std::string image = tree.At("HD.IMG");
  const auto offsets = testing::MakePartitionedDisk(image, from, {}, labels);
  GetParam().damage(image, offsets.at(GetParam().broken));
  for (std::size_t volume = 0; volume < 4; ++volume) {
    const DiskImageOpening opening = OpenDiskImage(image, volume);
    EXPECT_EQ(opening.volumes, 4u) << volume;
    if (volume == GetParam().broken) {
      EXPECT_EQ(opening.image, nullptr);
      EXPECT_EQ(opening.fault, ImageFault::kRefused);
      EXPECT_EQ(DescribeImageFault(opening), GetParam().reason);
      continue;
    }
    ASSERT_NE(opening.image, nullptr) << volume << ": " << DescribeImageFault(opening);
    EXPECT_EQ(opening.image->Label(), labels[volume]);
  }
  EXPECT_EQ(OpenDiskImage(image, 4).fault, ImageFault::kNoSuchVolume);

  // Through the changer: every volume in turn, numbered of four.
  DiskChanger changer('A', {image});
  Drives drives;
  std::vector<std::string> seen;
  for (changer.InsertNext(drives); changer.Holding(); changer.InsertNext(drives)) {
    seen.push_back(changer.Title() + (changer.Trouble().empty() ? "" : ": " + changer.Trouble()));
  }
  std::vector<std::string> expected = {"HD.IMG 1/4", "HD.IMG 2/4", "HD.IMG 3/4", "HD.IMG 4/4"};
  expected[GetParam().broken] += std::string(": ") + GetParam().reason;
  EXPECT_EQ(seen, expected);
}

INSTANTIATE_TEST_SUITE_P(PartitionedDisk, BrokenPartitionTest, ::testing::ValuesIn(kBroken),
                         [](const auto& param) { return std::string(param.param.name); });

// A GPT disk's FAT partitions are its volumes, in the table's order.
TEST(PartitionedDiskTest, GptPartitionsAreVolumes) {
  const TempTree tree;
  tree.WriteFile("one/A.TXT", "a");
  tree.WriteFile("two/B.TXT", "b");
  const std::string image = tree.At("GPT.IMG");
  testing::MakeGptDisk(image, {tree.At("one"), tree.At("two")}, {"FIRST", "SECOND"});
  for (const auto& [volume, label] :
       std::vector<std::pair<std::size_t, std::string>>{{0, "FIRST"}, {1, "SECOND"}}) {
    const DiskImageOpening opening = OpenDiskImage(image, volume);
    ASSERT_NE(opening.image, nullptr) << volume << ": " << DescribeImageFault(opening);
    EXPECT_EQ(opening.volumes, 2u);
    EXPECT_EQ(opening.image->Label(), label);
  }
}

}  // namespace
}  // namespace mirnovet
