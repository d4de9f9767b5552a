// FAT boot sector (BIOS parameter block), little-endian:
//   11 bytes per sector (2) | 13 sectors per cluster | 14 reserved sectors (2)
//   16 FAT count | 17 root entries (2) | 19 total sectors (2) | 22 sectors per FAT (2)
//   32 total sectors (4) | 36 FAT32: sectors per FAT (4) | 44 FAT32: root cluster (4)
//   extended boot record at 36 (FAT12/16) or 64 (FAT32): +2 signature 0x28/0x29,
//   +7 label (11) | 510 0x55 0xAA
#include "platform/fat/fat_layout.h"

#include <algorithm>
#include <array>
#include <vector>

#include "platform/base/little_endian.h"

namespace mirnovet {
namespace {

// Turns the raw bytes of a FAT volume into values the rest of the code can use: a geometry,
// directory entries, and steps along a cluster chain. ParseFatBootSector comes first, since the
// other functions that touch the volume take their offsets and entry width from the geometry it
// accepted. Nothing is kept between calls, so each FAT lookup goes back to the byte source it is
// given. Bytes that make no sense or cannot be read come back as nullopt, or as clusters not
// counted free.
constexpr std::size_t kBootSectorSize = 512;
constexpr std::size_t kDirEntrySize = 32;
// Both limits are the last count of their width: 4084 clusters is still FAT12 and 4085 is FAT16,
// 65524 is still FAT16 and 65525 is FAT32.
constexpr std::uint32_t kMaxFat12Clusters = 4084;
constexpr std::uint32_t kMaxFat16Clusters = 65524;
constexpr std::uint64_t kFirstEntryAddress = 3;
constexpr std::string_view kNoName = "NO NAME";

// Zero needs its own test, as 0 & (0 - 1) is 0 too; a zero cluster size let through would become a
// divisor in ParseFatBootSector.
bool PowerOfTwo(std::uint32_t value) {
  return value != 0 && (value & (value - 1)) == 0;
}

// Only blanks at the end go. For an all-blank field find_last_not_of gives npos, and npos + 1
// wraps to 0, so the whole text is erased.
std::string TrimmedField(std::span<const std::uint8_t> bytes) {
  std::string text(bytes.begin(), bytes.end());
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// Indexes the sector without checks of its own, so the caller must have made sure of the full 512
// bytes.
std::optional<std::string> BootLabel(std::span<const std::uint8_t> sector, bool fat32Layout) {
  const std::size_t record = fat32Layout ? 64 : 36;
  const std::uint8_t signature = sector[record + 2];
  if (signature != 0x28 && signature != 0x29) return std::nullopt;
  std::string label = TrimmedField(sector.subspan(record + 7, 11));
  if (label.empty() || label == kNoName) return std::nullopt;
  return label;
}

}  // namespace

std::optional<FatGeometry> ParseFatBootSector(std::span<const std::uint8_t> sector) {
  if (sector.size() < kBootSectorSize || sector[510] != 0x55 || sector[511] != 0xAA) {
    return std::nullopt;
  }
  FatGeometry g;
  g.bytesPerSector = Little16(sector, 11);
  g.sectorsPerCluster = sector[13];
  g.reservedSectors = Little16(sector, 14);
  g.fatCount = sector[16];
  g.rootEntries = Little16(sector, 17);
  g.totalSectors = Little16(sector, 19);
  // The 16-bit total is zero when the volume's size is in the 32-bit field instead.
  if (g.totalSectors == 0) g.totalSectors = Little32(sector, 32);
  g.sectorsPerFat = Little16(sector, 22);
  // The layout has to be told from this zero field, because the width is known only after the
  // clusters are counted, and that count needs the FAT size.
  const bool fat32Layout = g.sectorsPerFat == 0;
  if (fat32Layout) g.sectorsPerFat = Little32(sector, 36);
  if (g.bytesPerSector < 512 || g.bytesPerSector > 4096 || !PowerOfTwo(g.bytesPerSector) ||
      !PowerOfTwo(g.sectorsPerCluster) || g.reservedSectors == 0 || g.fatCount == 0 ||
      g.sectorsPerFat == 0) {
    return std::nullopt;
  }
  g.firstDataSector = g.reservedSectors + std::uint64_t{g.fatCount} * g.sectorsPerFat;
  // Rounded up to whole sectors: 512 entries of 32 bytes fill 32 sectors of 512, and 513 entries
  // take 33. No root entries gives 0.
  const std::uint64_t rootSectors =
      (std::uint64_t{g.rootEntries} * kDirEntrySize + g.bytesPerSector - 1) / g.bytesPerSector;
  g.firstClusterSector = g.firstDataSector + rootSectors;
  // Also keeps the unsigned subtraction below from wrapping.
  if (g.firstClusterSector >= g.totalSectors) return std::nullopt;
  const std::uint64_t clusters = (g.totalSectors - g.firstClusterSector) / g.sectorsPerCluster;
  // The highest cluster number is the count plus 1, so this limit keeps it at 0x0FFFFFF6, just
  // under the bad-cluster mark 0x0FFFFFF7.
  if (clusters == 0 || clusters > 0x0FFFFFF5) return std::nullopt;
  g.clusterCount = static_cast<std::uint32_t>(clusters);
  g.width = g.clusterCount <= kMaxFat12Clusters   ? FatWidth::k12
            : g.clusterCount <= kMaxFat16Clusters ? FatWidth::k16
                                                  : FatWidth::k32;
  // FAT32 keeps its root in clusters; a FAT32 count with a fixed root is no
  // volume DOS could read.
  if ((g.width == FatWidth::k32) != (g.rootEntries == 0)) return std::nullopt;
  // Taken as stored; ChainSectors refuses a start outside the data clusters.
  if (g.width == FatWidth::k32) g.rootCluster = Little32(sector, 44);
  g.bootLabel = BootLabel(sector, fat32Layout);
  return g;
}

FatDirEntry DecodeFatDirEntry(std::span<const std::uint8_t, 32> bytes) {
  FatDirEntry entry;
  entry.unused = bytes[0] == 0x00 || bytes[0] == 0xE5;
  entry.attributes = bytes[11];
  // The long-name pattern includes the label bit 0x08, so it is tested first and excluded from
  // volumeLabel below.
  entry.longName = (entry.attributes & 0x3F) == 0x0F;
  entry.volumeLabel = !entry.longName && (entry.attributes & 0x08) != 0;
  entry.base = TrimmedField(std::span(bytes).subspan(0, 8));
  // 0xE5 in the first byte marks a deleted entry, so a name that starts
  // with that code page 437 letter is stored with 0x05.
  if (!entry.base.empty() && entry.base[0] == '\x05') entry.base[0] = '\xE5';
  entry.ext = TrimmedField(std::span(bytes).subspan(8, 3));
  entry.time = Little16(bytes, 22);
  entry.date = Little16(bytes, 24);
  entry.size = Little32(bytes, 28);
  // The high half is joined in whatever the width, as the entry alone does not tell it;
  // ReadListing masks it off for FAT12/16.
  entry.firstCluster =
      Little16(bytes, 26) | (static_cast<std::uint32_t>(Little16(bytes, 20)) << 16);
  return entry;
}

// With 512-byte sectors (16 entries each), index 2 of the second sector after the reserved area
// and FATs is 1 * 16 + 3 + 2 = 21. A sector before firstDataSector would wrap, so ReadListing
// rejects those first.
std::uint64_t FatEntryAddress(const FatGeometry& geometry, std::uint64_t sector,
                              std::uint64_t index) {
  const std::uint64_t perSector = geometry.bytesPerSector / kDirEntrySize;
  return (sector - geometry.firstDataSector) * perSector + kFirstEntryAddress + index;
}

std::uint64_t CountFreeClusters(ByteSource& image, std::uint64_t volumeOffset,
                                const FatGeometry& geometry) {
  // Entry n of the FAT describes cluster n; clusters 2 .. count + 1 exist.
  // Read in chunks that hold whole entries (three bytes hold two FAT12 ones).
  constexpr std::size_t kChunk = 3 * 4096 * 4;
  const std::uint64_t fatStart =
      volumeOffset + std::uint64_t{geometry.reservedSectors} * geometry.bytesPerSector;
  const std::uint64_t lastEntry = std::uint64_t{geometry.clusterCount} + 1;
  const std::uint64_t fatBytes = std::uint64_t{geometry.sectorsPerFat} * geometry.bytesPerSector;
  std::vector<std::uint8_t> chunk(kChunk);
  std::uint64_t free = 0;
  std::uint64_t entry = 0;  // the first entry in the chunk
  // A full chunk is 49152 bytes, a multiple of 3, 2 and 4, so each one starts on a whole entry and
  // `entry` stays in step with `at`.
  for (std::uint64_t at = 0; at < fatBytes && entry <= lastEntry; at += kChunk) {
    // The smallest of the chunk, the rest of the FAT and the rest of the image; the comparison
    // keeps the last from wrapping when the image ends earlier.
    const std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(
        {kChunk, fatBytes - at, image.Size() > fatStart + at ? image.Size() - fatStart - at : 0}));
    if (wanted == 0 || !image.ReadAt(fatStart + at, std::span(chunk).first(wanted))) break;
    const std::span<const std::uint8_t> bytes = std::span(chunk).first(wanted);
    const std::size_t entries = geometry.width == FatWidth::k12   ? wanted / 3 * 2
                                : geometry.width == FatWidth::k16 ? wanted / 2
                                                                  : wanted / 4;
    for (std::size_t i = 0; i < entries; ++i, ++entry) {
      // Entries 0 and 1 describe no cluster, and the FAT's last sector may have room for entries
      // past the last cluster.
      if (entry < 2 || entry > lastEntry) continue;
      std::uint32_t value = 0;
      if (geometry.width == FatWidth::k12) {
        // Two entries share three bytes: entry 2 is the low 12 bits at byte 3, entry 3 the high 12
        // bits at byte 4.
        const std::uint16_t pair = Little16(bytes, i / 2 * 3 + (i & 1));
        value = (i & 1) ? pair >> 4 : pair & 0x0FFF;
      } else if (geometry.width == FatWidth::k16) {
        value = Little16(bytes, i * 2);
      } else {
        value = Little32(bytes, i * 4) & 0x0FFFFFFF;
      }
      if (value == 0) ++free;
    }
  }
  return free;
}

// Reads one entry straight from the image. On FAT12, cluster 5 lies at byte 5 * 3 / 2 = 7 and,
// being odd, takes the upper 12 bits of the two bytes there.
std::optional<std::uint32_t> NextCluster(ByteSource& image, std::uint64_t volumeOffset,
                                         const FatGeometry& geometry, std::uint32_t cluster) {
  if (cluster < 2 || cluster > std::uint64_t{geometry.clusterCount} + 1) return std::nullopt;
  const std::uint64_t fatStart =
      volumeOffset + std::uint64_t{geometry.reservedSectors} * geometry.bytesPerSector;
  const std::uint64_t offset = geometry.width == FatWidth::k12   ? std::uint64_t{cluster} * 3 / 2
                               : geometry.width == FatWidth::k16 ? std::uint64_t{cluster} * 2
                                                                 : std::uint64_t{cluster} * 4;
  std::uint8_t bytes[4] = {};
  const std::size_t size = geometry.width == FatWidth::k32 ? 4 : 2;
  // The first test keeps the read inside the first FAT, the second inside the image.
  if (offset + size > std::uint64_t{geometry.sectorsPerFat} * geometry.bytesPerSector ||
      fatStart + offset + size > image.Size() ||
      !image.ReadAt(fatStart + offset, std::span(bytes).first(size))) {
    return std::nullopt;
  }
  const std::span<const std::uint8_t> read(bytes, size);
  if (geometry.width == FatWidth::k12) {
    const std::uint16_t pair = Little16(read, 0);
    const std::uint32_t value = (cluster & 1) ? pair >> 4 : pair & 0x0FFF;
    // Widening lets callers test one set of marks: 0xFF8 becomes 0x0FFFFFF8. No real link is
    // changed, as the highest FAT12 cluster is 4085, or 0xFF5.
    return value >= 0xFF7 ? value | 0x0FFFF000 : value;
  }
  if (geometry.width == FatWidth::k16) {
    const std::uint32_t value = Little16(read, 0);
    return value >= 0xFFF7 ? value | 0x0FFF0000 : value;
  }
  // The top four bits of a FAT32 entry are reserved and no part of the cluster number.
  return Little32(read, 0) & 0x0FFFFFFF;
}

// False covers a free or bad mark as well as a link to a next cluster.
std::optional<bool> EndsChain(ByteSource& image, std::uint64_t volumeOffset,
                              const FatGeometry& geometry, std::uint32_t cluster) {
  const std::optional<std::uint32_t> next = NextCluster(image, volumeOffset, geometry, cluster);
  if (!next) return std::nullopt;
  return *next >= 0x0FFFFFF8;
}

}  // namespace mirnovet
