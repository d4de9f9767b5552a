#include "platform/sector_files/vhd_image.h"

#include <gtest/gtest.h>

#include "support/disk_containers.h"
#include "support/held_bytes.h"
#include "support/temp_tree.h"

namespace mirnovet {
namespace {

using testing::HeldImage;
using testing::ReadWhole;
using testing::TempTree;

// A dynamic VHD made by qemu-img: blocks never written read as zeros, the
// rest as the disk's bytes.
TEST(VhdTest, UnwrittenBlocksReadAsZeros) {
  const TempTree tree;
  std::string disk(6 * 1024 * 1024, '\0');
  disk[100] = 'a';
  disk[5 * 1024 * 1024 + 7] = 'b';  // the third 2 MiB block; the second stays empty
  tree.WriteFile("plain.img", disk);
  testing::MakeDynamicVhd(tree.At("plain.img"), tree.At("disk.vhd"));
  ImageFile file = HeldImage(tree.At("disk.vhd"));
  EXPECT_LT(file.bytes->Size(), disk.size()) << "the empty block takes no room";
  Unwrapped vhd = ProbeDynamicVhd(file);
  ASSERT_NE(vhd.disk, nullptr) << vhd.error;
  ASSERT_GE(vhd.disk->Size(), disk.size());
  const std::vector<std::uint8_t> bytes = ReadWhole(*vhd.disk);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(disk.size())),
            disk);
}

}  // namespace
}  // namespace mirnovet
