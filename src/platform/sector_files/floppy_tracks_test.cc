/*
 * Records the 720 regular sectors of a floppy plus one stray, builds the plain image, then checks
 * its size and reads each regular sector back; the parameters vary only the stray's number and
 * size.
 */
#include "platform/sector_files/floppy_tracks.h"

#include <gtest/gtest.h>

#include <vector>

namespace mirnovet {
namespace {

struct OddSector {
  const char* name;
  std::uint32_t number;
  std::uint32_t size;
};

// GoogleTest finds this by argument-dependent lookup and shows the name instead of the struct's
// raw bytes.
void PrintTo(const OddSector& odd, std::ostream* out) {
  *out << odd.name;
}

class OddSectorTest : public ::testing::TestWithParam<OddSector> {};

// A 360K floppy (40 cylinders, 2 heads, sectors 1-9 of 512) with one sector
// more on its last track, as a copy protection wrote it: the plain image is
// still the 360K DOS read, every sector in its place.
TEST_P(OddSectorTest, LeavesTheDosLayoutOfEveryTrack) {
  FloppyTracks tracks;
  // The value is the sector's place in the image plus one, modulo 256, so a sector shifted by
  // fewer than 256 places shows up.
  const auto fill = [](std::uint32_t c, std::uint32_t h, std::uint32_t s) {
    return std::vector<std::uint8_t>(512, static_cast<std::uint8_t>(c * 18 + h * 9 + s));
  };
  for (std::uint32_t c = 0; c < 40; ++c) {
    for (std::uint32_t h = 0; h < 2; ++h) {
      for (std::uint32_t s = 1; s <= 9; ++s) tracks.Add(c, h, s, fill(c, h, s), 512, true);
      if (c == 39 && h == 1) {
        // The last track's own fills are 200 to 208, so 0x5A landing on one of them would be
        // noticed.
        const std::vector<std::uint8_t> odd(GetParam().size, 0x5A);
        tracks.Add(c, h, GetParam().number, odd, GetParam().size, true);
      }
    }
  }
  std::string problem;
  const std::unique_ptr<ByteSource> disk = tracks.Build(problem);
  ASSERT_NE(disk, nullptr) << problem;
  // 40 * 2 * 9 * 512; a tenth sector per track would give 409600.
  ASSERT_EQ(disk->Size(), 368640u);
  std::vector<std::uint8_t> sector(512);
  for (std::uint32_t c = 0; c < 40; ++c) {
    for (std::uint32_t h = 0; h < 2; ++h) {
      for (std::uint32_t s = 1; s <= 9; ++s) {
        // Numbers start at 1, hence s - 1: cylinder 1, head 0, sector 1 lies at 18 * 512 = 9216.
        ASSERT_TRUE(disk->ReadAt(((c * 2 + h) * 9 + s - 1) * 512, sector)) << c << h << s;
        ASSERT_EQ(sector, fill(c, h, s)) << c << "/" << h << "/" << s;
      }
    }
  }
}

// The first three are outvoted 79 tracks to 1 on first or last number; the 1K one is dropped by
// its size.
INSTANTIATE_TEST_SUITE_P(FloppyTracks, OddSectorTest,
                         ::testing::Values(OddSector{"number_F7", 0xF7, 512},
                                           OddSector{"number_10", 10, 512},
                                           OddSector{"number_0", 0, 512},
                                           OddSector{"number_C1_of_1K", 0xC1, 1024}),
                         [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace mirnovet
