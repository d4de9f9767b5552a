// The CRC-32 of two pieces of data told from the CRC-32 of each, without
// the data: what a member split across the volumes of a set is checked by.
#pragma once

#include <cstdint>

namespace mirnovet {

// The CRC-32 (ZIP's and ARJ's: reflected, 0xEDB88320, inverted before and
// after) of A followed by B, where `crcA` is A's, `crcB` is B's and
// `lengthB` is how many bytes B holds.
std::uint32_t JoinCrc32(std::uint32_t crcA, std::uint32_t crcB, std::uint64_t lengthB);

}  // namespace mirnovet
