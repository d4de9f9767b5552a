#include "platform/fat/partition_table.h"

#include <gtest/gtest.h>

#include <vector>

namespace mirnovet {
namespace {

void PutEntry(std::vector<std::uint8_t>& disk, std::uint64_t sector, int slot, std::uint8_t type,
              std::uint32_t first, std::uint32_t count) {
  const std::size_t at = sector * 512 + 446 + 16 * static_cast<std::size_t>(slot);
  disk[at + 4] = type;
  for (int i = 0; i < 4; ++i) {
    disk[at + 8 + i] = static_cast<std::uint8_t>(first >> (8 * i));
    disk[at + 12 + i] = static_cast<std::uint8_t>(count >> (8 * i));
  }
  disk[sector * 512 + 510] = 0x55;
  disk[sector * 512 + 511] = 0xAA;
}

// A chain of extended tables whose last links back to itself: each logical
// partition is listed once, after the primary ones, and the chain ends.
TEST(PartitionTableTest, AnExtendedChainThatLoopsEnds) {
  std::vector<std::uint8_t> disk(64 * 512, 0);
  PutEntry(disk, 0, 0, 0x05, 10, 40);  // extended, before the primary one
  PutEntry(disk, 0, 1, 0x06, 50, 10);
  PutEntry(disk, 10, 0, 0x06, 1, 9);    // logical at 11
  PutEntry(disk, 10, 1, 0x05, 10, 20);  // next table at 20
  PutEntry(disk, 20, 0, 0x0B, 1, 9);    // logical at 21
  PutEntry(disk, 20, 1, 0x05, 10, 20);  // back to itself
  MemoryByteSource source(disk);
  const std::vector<Partition> partitions = ReadPartitionTable(source);
  std::vector<std::uint64_t> sectors;
  for (const Partition& partition : partitions) sectors.push_back(partition.offset / 512);
  EXPECT_EQ(sectors, (std::vector<std::uint64_t>{50, 11, 21}));
}

// A first sector with the signature but boot code where the table would be
// is no table.
TEST(PartitionTableTest, BootCodeIsNoTable) {
  std::vector<std::uint8_t> disk(64 * 512, 0x33);
  disk[510] = 0x55;
  disk[511] = 0xAA;
  MemoryByteSource source(disk);
  EXPECT_TRUE(ReadPartitionTable(source).empty());
}

}  // namespace
}  // namespace mirnovet
