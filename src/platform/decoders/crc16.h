// CRC-16 of ARC, PAK, LZH and ZOO members: polynomial 0xA001 (0x8005
// reflected), starting at 0, no final inversion.
#pragma once

#include <cstdint>
#include <span>

namespace mirnovet {

// The CRC of `bytes` continued from `crc`; pass 0 for the first bytes.
std::uint16_t UpdateCrc16(std::uint16_t crc, std::span<const std::uint8_t> bytes);

}  // namespace mirnovet
