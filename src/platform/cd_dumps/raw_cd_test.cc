#include "platform/cd_dumps/raw_cd.h"

#include <gtest/gtest.h>

#include "support/disk_containers.h"
#include "support/held_bytes.h"
#include "support/run_command.h"
#include "support/temp_tree.h"

namespace mirnovet {
namespace {

using testing::FileBytes;
using testing::ReadWhole;
using testing::TempTree;

// Raw sectors by their own headers: mode 1 and mode 2 form 1 give their
// 2048 bytes; the sector size comes from where the next sync lies.
TEST(RawCdTest, ModeAndSectorSizeToldBySyncAndHeader) {
  const TempTree tree;
  std::string iso(20 * 2048, '\0');
  for (std::size_t i = 0; i < iso.size(); ++i) iso[i] = static_cast<char>(i % 251);
  tree.WriteFile("plain.iso", iso);
  for (const bool mode2 : {false, true}) {
    for (const unsigned size : {2352u, 2448u}) {
      SCOPED_TRACE(std::to_string(mode2) + " " + std::to_string(size));
      testing::MakeRawCd(tree.At("plain.iso"), tree.At("cd.bin"), mode2, size);
      std::unique_ptr<ByteSource> file = FileBytes(tree.At("cd.bin"));
      std::string problem;
      const std::optional<RawCdLayout> layout = DetectRawCd(*file, 0, problem);
      ASSERT_TRUE(layout) << problem;
      EXPECT_EQ(layout->sectorSize, size);
      EXPECT_EQ(layout->dataOffset, mode2 ? 24u : 16u);
      Unwrapped cd = OpenRawCd(file, *layout);
      const std::vector<std::uint8_t> bytes = ReadWhole(*cd.disk);
      EXPECT_EQ(std::string(bytes.begin(), bytes.end()), iso);
    }
  }
}

// The tests' raw sectors are checked by a real tool: bchunk turns the BIN
// and its CUE sheet back into the ISO, byte for byte.
TEST(RawCdTest, TheTestsRawSectorsAreWhatBchunkReads) {
  const TempTree tree;
  std::string iso(40 * 2048, '\0');
  for (std::size_t i = 0; i < iso.size(); ++i) iso[i] = static_cast<char>(i * 13 % 256);
  tree.WriteFile("plain.iso", iso);
  testing::MakeRawCd(tree.At("plain.iso"), tree.At("CD.BIN"), false, 2352, tree.At("cd.cue"));
  const testing::CommandResult result =
      testing::RunCommand({"sh", "-c", "cd \"$0\" && bchunk CD.BIN cd.cue out", tree.path()});
  ASSERT_EQ(result.exitStatus, 0) << result.error << result.output;
  EXPECT_EQ(tree.ReadFile("out01.iso"), iso);
}

TEST(RawCdTest, TheEdcIsThatOfTheSector) {
  // EDC over a mode 1 sector's sync, header and data: a sector of zeros
  // after the sync and header of LBA 0 (00:02:00).
  std::vector<std::uint8_t> sector(2064, 0);
  for (int i = 1; i <= 10; ++i) sector[static_cast<std::size_t>(i)] = 0xFF;
  sector[13] = 0x02;
  sector[15] = 1;
  // The EDC's property: the CRC of the bytes followed by their EDC is 0.
  const std::uint32_t edc = testing::CdEdc(sector.data(), sector.size());
  for (int i = 0; i < 4; ++i) sector.push_back(static_cast<std::uint8_t>(edc >> (8 * i)));
  EXPECT_EQ(testing::CdEdc(sector.data(), sector.size()), 0u);
}

}  // namespace
}  // namespace mirnovet
