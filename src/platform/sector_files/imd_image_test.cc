#include "platform/sector_files/imd_image.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "support/disk_containers.h"
#include "support/disk_images.h"
#include "support/held_bytes.h"
#include "support/temp_tree.h"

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

std::vector<std::uint8_t> ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The ImageDisk file with one sector more, numbered `number`, on its last
// track: the track's count, its map of numbers and a record of one
// repeated byte.
std::vector<std::uint8_t> WithSectorOnLastTrack(std::vector<std::uint8_t> file,
                                                std::uint8_t number) {
  std::size_t at = 0;
  while (file.at(at) != 0x1A) ++at;
  ++at;
  std::size_t last = at;
  while (at < file.size()) {
    last = at;
    const std::uint8_t head = file.at(at + 2);
    const std::size_t count = file.at(at + 3);
    const std::size_t size = std::size_t{128} << file.at(at + 4);
    at += 5 + count * (1 + ((head & 0x80) ? 1 : 0) + ((head & 0x40) ? 1 : 0));
    for (std::size_t i = 0; i < count; ++i) {
      const std::uint8_t type = file.at(at);
      at += type == 0 ? 1 : (type % 2 == 1) ? 1 + size : 2;
    }
  }
  EXPECT_EQ(file[last + 2] & 0xC0, 0) << "a track with maps of cylinders or heads";
  const std::size_t count = file[last + 3];
  file[last + 3] = static_cast<std::uint8_t>(count + 1);
  file.insert(file.begin() + static_cast<std::ptrdiff_t>(last + 5 + count), number);
  file.insert(file.end(), {2, 0x5A});
  return file;
}

class OddSectorImdTest : public ::testing::TestWithParam<std::uint8_t> {};

// A 360K floppy from libdsk with one sector more on its last track, as a
// copy protection wrote it, reads as the floppy did without it.
TEST_P(OddSectorImdTest, ReadsAsTheFloppyDosRead) {
  const testing::TempTree tree;
  tree.WriteFile("content/GAMES.ARC", std::string(20000, 'g'));
  testing::MakeFatImage(tree.At("plain.img"), tree.At("content"), {12, 360, "PROTECTED", 0});
  testing::ConvertFloppy(tree.At("plain.img"), tree.At("disk.imd"), "imd");
  ImageFile source =
      HeldImage(WithSectorOnLastTrack(ReadFileBytes(tree.At("disk.imd")), GetParam()));
  Unwrapped unpacked = ProbeImd(source);
  ASSERT_NE(unpacked.disk, nullptr) << unpacked.error;
  EXPECT_TRUE(testing::ReadWhole(*unpacked.disk) == ReadFileBytes(tree.At("plain.img")));
}

INSTANTIATE_TEST_SUITE_P(Imd, OddSectorImdTest, ::testing::Values(0xF7, 10, 0),
                         [](const auto& param) { return std::to_string(param.param); });

}  // namespace
}  // namespace mirnovet
