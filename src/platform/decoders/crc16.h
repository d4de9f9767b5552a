// CRC-16 with the reflected polynomial 0xA001, the check of ARC, PAK, LZH
// and ZOO members.
#pragma once

#include <cstdint>
#include <span>

namespace mirnovet {

// The CRC of `bytes` continued from `crc` (0 for the start of a member).
std::uint16_t UpdateCrc16(std::uint16_t crc, std::span<const std::uint8_t> bytes);

}  // namespace mirnovet
