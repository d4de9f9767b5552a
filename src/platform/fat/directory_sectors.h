// Where a FAT directory's entries lie: the fixed root area of FAT12/16,
// or a cluster chain (every subdirectory, and FAT32's root) followed
// through the FAT, cluster by cluster, as DOS followed it.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/base/byte_source.h"
#include "platform/fat/fat_layout.h"

namespace mirnovet {

// How a directory's chain came to its end.
enum class ChainEnd : std::uint8_t {
  kWhole,    // at an end mark
  kBroken,   // at a free, bad or reserved cluster, one past the volume, one
             // met before (a loop), or a FAT entry that cannot be read
  kTooLong,  // it ran on past the sectors a directory can have
};

struct DirectorySectors {
  std::vector<std::uint64_t> sectors;  // from the volume's start, in order
  ChainEnd end = ChainEnd::kWhole;
};

// The root directory's sectors of FAT12/16, which lie before cluster 2.
DirectorySectors FixedRootSectors(const FatGeometry& geometry);

// The sectors of the chain that starts at `firstCluster`, read through
// `fat` (the image, or a window of it) for the volume at `volumeOffset`;
// at most `maxSectors` (then kTooLong when the chain goes on). nullopt when
// `firstCluster` is none of the volume's data clusters.
std::optional<DirectorySectors> ChainSectors(ByteSource& fat, std::uint64_t volumeOffset,
                                             const FatGeometry& geometry,
                                             std::uint32_t firstCluster, std::size_t maxSectors);

}  // namespace mirnovet
