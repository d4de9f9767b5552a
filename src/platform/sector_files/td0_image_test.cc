#include "platform/sector_files/td0_image.h"

#include <gtest/gtest.h>

#include "support/held_bytes.h"

namespace mirnovet {
namespace {

using testing::HeldImage;

// A Teledisk image written here with every sector encoding: stored,
// a repeated pair, and runs (literal and repeated); and a sector read with
// a CRC error, which reads as a failure.
TEST(Td0Test, EverySectorEncodingGivesItsBytesAndABadSectorFailsItsRead) {
  std::vector<std::uint8_t> file = {'T', 'D', 0, 0, 21, 0, 1, 0, 0, 1, 0, 0};
  const auto sector = [&](std::uint8_t number, std::uint8_t flags, std::vector<std::uint8_t> data) {
    file.insert(file.end(), {0, 0, number, 2, flags, 0});  // 512 bytes
    const std::size_t length = data.size();
    file.push_back(static_cast<std::uint8_t>(length));
    file.push_back(static_cast<std::uint8_t>(length >> 8));
    file.insert(file.end(), data.begin(), data.end());
  };
  file.insert(file.end(), {4, 0, 0, 0});  // a track of 4 sectors
  std::vector<std::uint8_t> stored = {0};
  for (int i = 0; i < 512; ++i) stored.push_back(static_cast<std::uint8_t>(i));
  sector(1, 0, stored);
  sector(2, 0, {1, 0, 1, 'a', 'b'});  // 256 x "ab"
  // Runs: 3 literal bytes, then 2 x 2-byte pattern 127 times... and the rest.
  std::vector<std::uint8_t> runs = {2, 0, 3, 'x', 'y', 'z', 1, 254, 'p', 'q'};
  runs.insert(runs.end(), {0, 1, '!'});
  sector(4, 0, runs);
  sector(3, 0x02, stored);  // a data CRC error
  file.push_back(0xFF);
  ImageFile source = HeldImage(file);
  Unwrapped unpacked = ProbeTd0(source);
  ASSERT_NE(unpacked.disk, nullptr) << unpacked.error;
  ASSERT_EQ(unpacked.disk->Size(), 4u * 512);
  std::vector<std::uint8_t> bytes(512);
  ASSERT_TRUE(unpacked.disk->ReadAt(0, bytes));
  EXPECT_EQ(bytes[300], static_cast<std::uint8_t>(300));
  ASSERT_TRUE(unpacked.disk->ReadAt(512, bytes));
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "abab");
  EXPECT_FALSE(unpacked.disk->ReadAt(1024, bytes)) << "sector 3 was read with an error";
  ASSERT_TRUE(unpacked.disk->ReadAt(1536, bytes));
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 7), "xyzpqpq");
  EXPECT_EQ(bytes[511], '!');
  // Cut inside a sector: refused, not read past.
  file.resize(file.size() - 200);
  ImageFile cut = HeldImage(file);
  const Unwrapped refused = ProbeTd0(cut);
  EXPECT_EQ(refused.status, UnwrapStatus::kRefused);
  EXPECT_EQ(refused.error, "not a disk image: a damaged Teledisk file");
}

}  // namespace
}  // namespace mirnovet
