// CRC-32 of ZIP and ARJ members, as zlib's crc32 computes it (polynomial
// 0xEDB88320, inverted before and after).
#pragma once

#include <cstdint>
#include <span>

namespace mirnovet {

// The CRC of `bytes` continued from `crc`; pass 0 for the first bytes.
std::uint32_t UpdateCrc32(std::uint32_t crc, std::span<const std::uint8_t> bytes);

}  // namespace mirnovet
