#include "platform/sector_files/imd_image.h"

#include <gtest/gtest.h>

#include "support/held_bytes.h"

namespace mirnovet {
namespace {

using testing::HeldImage;

// ImageDisk's record types: a sector never read fails its read; one byte
// repeated fills its sector.
TEST(ImdTest, CompressedAndMissingSectors) {
  std::vector<std::uint8_t> file = {'I', 'M', 'D', ' ', '1', '.', '1', '8', 0x1A};
  file.insert(file.end(), {5, 0, 0, 3, 2, 1, 2, 3});  // a track of 3 sectors of 512
  file.insert(file.end(), {2, 0xE5});                 // sector 1: 0xE5 repeated
  file.push_back(0);                                  // sector 2: never read
  file.push_back(1);                                  // sector 3: the bytes
  for (int i = 0; i < 512; ++i) file.push_back(static_cast<std::uint8_t>(i * 7));
  ImageFile source = HeldImage(file);
  Unwrapped unpacked = ProbeImd(source);
  ASSERT_NE(unpacked.disk, nullptr) << unpacked.error;
  std::vector<std::uint8_t> bytes(512);
  ASSERT_TRUE(unpacked.disk->ReadAt(0, bytes));
  EXPECT_EQ(bytes[511], 0xE5);
  EXPECT_FALSE(unpacked.disk->ReadAt(512, bytes));
  ASSERT_TRUE(unpacked.disk->ReadAt(1024, bytes));
  EXPECT_EQ(bytes[3], 21);
}

}  // namespace
}  // namespace mirnovet
