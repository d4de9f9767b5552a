/*
 * Feeds hand-built bytes to the FAT boot sector parser, the directory entry decoder and the free
 * cluster counter, and checks what they give back. A helper makes one valid floppy boot sector;
 * the geometry and refusal tests parse it as it is or with a few bytes changed, so a failure
 * points at those bytes. The free cluster test puts the same sector in front of a small FAT, since
 * the counter needs the parsed geometry to find it.
 */
#include "platform/fat/fat_layout.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

namespace mirnovet {
namespace {

// The boot sector mkfs.fat writes for a 1.44 MB floppy, fields that matter.
std::array<std::uint8_t, 512> FloppyBootSector(const char* label = "UTILS 2    ") {
  std::array<std::uint8_t, 512> s{};
  s[11] = 0x00, s[12] = 0x02;  // 512 bytes a sector
  s[13] = 1;                   // a sector a cluster
  s[14] = 1;                   // one reserved sector
  s[16] = 2;                   // two FATs
  s[17] = 224;                 // root entries
  s[19] = 0x40, s[20] = 0x0B;  // 2880 sectors
  s[22] = 9;                   // sectors a FAT
  s[38] = 0x29;
  std::memcpy(&s[43], label, 11);
  s[510] = 0x55, s[511] = 0xAA;
  return s;
}

// One reserved sector and two FATs of 9 put the root at 1 + 18 = 19. Its 224 entries of 32 bytes
// fill 14 sectors, so cluster 2 starts at 33, and 2880 - 33 leaves 2847 one-sector clusters, few
// enough for FAT12.
TEST(FatLayout, ReadsAFloppyGeometry) {
  const std::optional<FatGeometry> g = ParseFatBootSector(FloppyBootSector());
  ASSERT_TRUE(g);
  EXPECT_EQ(g->firstDataSector, 19u);
  EXPECT_EQ(g->firstClusterSector, 33u);
  EXPECT_EQ(g->clusterCount, 2847u);
  EXPECT_EQ(g->width, FatWidth::k12);
  EXPECT_EQ(g->bootLabel, std::optional<std::string>("UTILS 2"));
  EXPECT_EQ(FatEntryAddress(*g, 19, 0), 3u);  // the root's first entry
  EXPECT_EQ(FatEntryAddress(*g, 20, 2), 3u + 16 + 2);
}

TEST(FatLayout, BootLabelNoNameIsNone) {
  EXPECT_EQ(ParseFatBootSector(FloppyBootSector("NO NAME    "))->bootLabel, std::nullopt);
  // The label bytes stay in place here; only the 0x29 mark at 38 goes, and without it they must
  // not be taken for a label.
  auto noRecord = FloppyBootSector();
  noRecord[38] = 0;
  EXPECT_EQ(ParseFatBootSector(noRecord)->bootLabel, std::nullopt);
}

TEST(FatLayout, RefusesSectorsThatAreNoFatBootSector) {
  struct Case {
    const char* what;
    std::size_t at;
    std::uint8_t value;
  };
  // Byte 12 is the high half of the sector size, so 3 there gives 0x300 = 768.
  const Case cases[] = {
      {"no signature", 510, 0},     {"sector size 0", 12, 0},      {"sector size 768", 12, 3},
      {"cluster size 3", 13, 3},    {"no reserved sector", 14, 0}, {"no FAT", 16, 0},
      {"FATs past the end", 20, 0},
  };
  for (const Case& c : cases) {
    auto sector = FloppyBootSector();
    sector[c.at] = c.value;
    if (c.at == 20) sector[19] = 10;  // 10 sectors: less than FATs and root
    EXPECT_EQ(ParseFatBootSector(sector), std::nullopt) << c.what;
  }
  const auto whole = FloppyBootSector();
  EXPECT_EQ(ParseFatBootSector(std::span(whole).first(100)), std::nullopt);
}

TEST(FatLayout, DecodesDirectoryEntries) {
  std::array<std::uint8_t, 32> bytes{};
  // The literal is split because a hex escape takes in every hex digit after it: "\x05AB" would be
  // read as one number.
  std::memcpy(bytes.data(),
              "\x05"
              "AB     TXT",
              11);
  bytes[11] = 0x21;
  bytes[22] = 0x34, bytes[23] = 0x12;
  bytes[24] = 0x78, bytes[25] = 0x56;
  bytes[28] = 0x10, bytes[29] = 0x27;
  const FatDirEntry entry = DecodeFatDirEntry(bytes);
  EXPECT_EQ(entry.base,
            "\xE5"
            "AB");
  EXPECT_EQ(entry.ext, "TXT");
  EXPECT_EQ(entry.time, 0x1234);
  EXPECT_EQ(entry.date, 0x5678);
  EXPECT_EQ(entry.size, 10000u);
  EXPECT_FALSE(entry.unused || entry.longName || entry.volumeLabel);
  // From here the changes add up on the same array: the attributes are replaced twice, then the
  // first byte marks the label entry deleted.
  bytes[11] = 0x0F;
  EXPECT_TRUE(DecodeFatDirEntry(bytes).longName);
  bytes[11] = 0x08;
  EXPECT_TRUE(DecodeFatDirEntry(bytes).volumeLabel);
  bytes[0] = 0xE5;
  EXPECT_TRUE(DecodeFatDirEntry(bytes).unused);
}

TEST(FatLayout, CountsFreeClustersOfAFat12) {
  auto boot = FloppyBootSector();
  // 40 sectors are far fewer than the 2880 declared, but they hold the boot sector and the whole
  // first FAT.
  std::vector<std::uint8_t> image(40 * 512);
  std::copy(boot.begin(), boot.end(), image.begin());
  // Clusters 2 and 3 used (entries 0xFFF), all others free.
  const std::uint8_t fat[] = {0xF0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  // Six bytes make four 12-bit entries: 0 and 1, which stand for no cluster, then 2 and 3.
  std::copy(std::begin(fat), std::end(fat), image.begin() + 512);
  MemoryByteSource source(image);
  EXPECT_EQ(CountFreeClusters(source, 0, *ParseFatBootSector(boot)), 2847u - 2);
  // A FAT cut off by the end of the image counts its missing part as used.
  MemoryByteSource cut(std::span<const std::uint8_t>(image).first(512 + 6));
  EXPECT_EQ(CountFreeClusters(cut, 0, *ParseFatBootSector(boot)), 0u);
}

}  // namespace
}  // namespace mirnovet
