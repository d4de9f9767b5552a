// Numbers as the on-disk structures of FAT, ISO 9660 and ARC hold them: least
// significant byte first, at a byte offset into a sector, record or header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace mirnovet {

inline std::uint16_t Little16(std::span<const std::uint8_t> bytes, std::size_t at) {
  return static_cast<std::uint16_t>(bytes[at] | (bytes[at + 1] << 8));
}

inline std::uint32_t Little32(std::span<const std::uint8_t> bytes, std::size_t at) {
  return Little16(bytes, at) | (static_cast<std::uint32_t>(Little16(bytes, at + 2)) << 16);
}

}  // namespace mirnovet
