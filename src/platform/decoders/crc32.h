// CRC-32 as zlib computes it, the check of ZIP and ARJ members.
#pragma once

#include <cstdint>
#include <span>

namespace mirnovet {

// The CRC of `bytes` continued from `crc` (0 for the start of a member).
std::uint32_t UpdateCrc32(std::uint32_t crc, std::span<const std::uint8_t> bytes);

}  // namespace mirnovet
