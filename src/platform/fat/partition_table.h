// The partitions of a hard disk, read from its table by hand: an MBR's
// primary partitions in table order, then its logical ones down the chain
// of extended tables (DOS's order), or a GPT's entries in table order.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/base/byte_source.h"

namespace mirnovet {

struct Partition {
  std::uint64_t offset = 0;  // in bytes from the disk's start
  std::uint64_t size = 0;    // in bytes, as the table gives it
  std::uint8_t type = 0;     // the MBR's type byte; 0 for a GPT entry
};

// Every partition the table lists, an extended partition's own entry left
// out (its logical ones stand for it); empty when the first sector holds
// no partition table, or none of its partitions starts inside the disk.
std::vector<Partition> ReadPartitionTable(ByteSource& disk);

}  // namespace mirnovet
