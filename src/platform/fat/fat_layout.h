// The on-disk structures of a FAT volume: the boot sector's geometry and
// label, the 32-byte directory entry, the FAT's chains and its count of
// free clusters.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "platform/base/byte_source.h"

namespace mirnovet {

enum class FatWidth : std::uint8_t { k12, k16, k32 };

struct FatGeometry {
  std::uint32_t bytesPerSector = 0;  // 512, 1024, 2048 or 4096
  std::uint32_t sectorsPerCluster = 0;
  std::uint32_t reservedSectors = 0;
  std::uint32_t fatCount = 0;
  std::uint32_t rootEntries = 0;  // 0 on FAT32, whose root is a cluster chain
  std::uint64_t totalSectors = 0;
  std::uint32_t sectorsPerFat = 0;
  std::uint64_t firstDataSector = 0;     // the root directory of FAT12/16
  std::uint64_t firstClusterSector = 0;  // cluster 2
  std::uint32_t clusterCount = 0;
  std::uint32_t rootCluster = 0;   // FAT32: where the root's cluster chain starts
  FatWidth width = FatWidth::k12;  // by the cluster count, as DOS tells it
  // The boot sector's label when its extended boot record has one and it is
  // not "NO NAME"; blanks at the end dropped.
  std::optional<std::string> bootLabel;

  std::uint64_t ClusterBytes() const { return std::uint64_t{bytesPerSector} * sectorsPerCluster; }
};

// The geometry of the boot sector `sector` (its first 512 bytes are enough),
// or nullopt when it does not describe a FAT volume: no 0x55 0xAA at 510, a
// sector size or cluster size that is no power of two, no FAT, or FATs and
// root that do not fit in the volume.
std::optional<FatGeometry> ParseFatBootSector(std::span<const std::uint8_t> sector);

// One 32-byte directory entry.
//   0 name (8) | 8 extension (3) | 11 attributes | 22 time | 24 date
//   26 first cluster (low 16 bits) | 28 size (4)
struct FatDirEntry {
  std::string base;  // blanks at the end dropped; a leading 0x05 is 0xE5
  std::string ext;
  std::uint8_t attributes = 0;
  std::uint16_t time = 0;
  std::uint16_t date = 0;
  std::uint32_t size = 0;
  std::uint32_t firstCluster = 0;  // 26 (low 16 bits) and, on FAT32, 20 (high 16)
  bool unused = false;             // never used (first byte 0) or deleted (0xE5)
  bool longName = false;           // a piece of a long name (attributes 0x0F)
  bool volumeLabel = false;
};

FatDirEntry DecodeFatDirEntry(std::span<const std::uint8_t, 32> bytes);

// The address of the directory entry `index` of the sector `sector`
// (counted from the start of the volume, not before the first data
// sector): the 32-byte entries of the sectors from the first data sector
// on are numbered from 3 (2 is the root), so that every entry of the
// volume has a number of its own.
std::uint64_t FatEntryAddress(const FatGeometry& geometry, std::uint64_t sector,
                              std::uint64_t index);

// The free clusters of the first FAT of the volume that starts at
// `volumeOffset` in `image`. The part of the FAT that cannot be read (an
// image cut short) counts as used.
std::uint64_t CountFreeClusters(ByteSource& image, std::uint64_t volumeOffset,
                                const FatGeometry& geometry);

// The first FAT's entry for `cluster`, the next cluster of its chain or a
// mark (0 free, 0xFF7-style bad, 0xFF8-style and above an end, widened to
// FAT32's values); nullopt when it cannot be read or the cluster is none
// of the volume's.
std::optional<std::uint32_t> NextCluster(ByteSource& image, std::uint64_t volumeOffset,
                                         const FatGeometry& geometry, std::uint32_t cluster);

// Whether the first FAT's entry for `cluster` ends a chain (FAT12 0xFF8 and
// above, FAT16 0xFFF8, FAT32 0x0FFFFFF8); nullopt when the entry cannot be
// read or the cluster is none of the volume's.
std::optional<bool> EndsChain(ByteSource& image, std::uint64_t volumeOffset,
                              const FatGeometry& geometry, std::uint32_t cluster);

}  // namespace mirnovet
