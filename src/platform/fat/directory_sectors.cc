// A chain is followed until its end mark; a cluster met a second time ends
// it as broken, so that no loop in the FAT, however long, is gone round
// more than once.
#include "platform/fat/directory_sectors.h"

#include <unordered_set>

namespace mirnovet {
namespace {

constexpr std::uint32_t kFirstEndMark = 0x0FFFFFF8;  // NextCluster widens every width's marks

bool IsDataCluster(const FatGeometry& geometry, std::uint32_t cluster) {
  return cluster >= 2 && cluster <= std::uint64_t{geometry.clusterCount} + 1;
}

}  // namespace

DirectorySectors FixedRootSectors(const FatGeometry& geometry) {
  DirectorySectors root;
  for (std::uint64_t sector = geometry.firstDataSector; sector < geometry.firstClusterSector;
       ++sector) {
    root.sectors.push_back(sector);
  }
  return root;
}

std::optional<DirectorySectors> ChainSectors(ByteSource& fat, std::uint64_t volumeOffset,
                                             const FatGeometry& geometry,
                                             std::uint32_t firstCluster, std::size_t maxSectors) {
  if (!IsDataCluster(geometry, firstCluster)) return std::nullopt;
  DirectorySectors chain;
  std::unordered_set<std::uint32_t> seen;
  std::uint32_t cluster = firstCluster;
  for (;;) {
    if (chain.sectors.size() + geometry.sectorsPerCluster > maxSectors) {
      chain.end = ChainEnd::kTooLong;
      return chain;
    }
    seen.insert(cluster);
    const std::uint64_t first =
        geometry.firstClusterSector + std::uint64_t{cluster - 2} * geometry.sectorsPerCluster;
    for (std::uint32_t i = 0; i < geometry.sectorsPerCluster; ++i) {
      chain.sectors.push_back(first + i);
    }
    const std::optional<std::uint32_t> next = NextCluster(fat, volumeOffset, geometry, cluster);
    if (next && *next >= kFirstEndMark) return chain;
    if (!next || !IsDataCluster(geometry, *next) || seen.contains(*next)) {
      chain.end = ChainEnd::kBroken;
      return chain;
    }
    cluster = *next;
  }
}

}  // namespace mirnovet
