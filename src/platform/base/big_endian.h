// Numbers stored most significant byte first, as the VHD, Nero and
// Teledisk-era tools wrote some of theirs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace mirnovet {

inline std::uint16_t Big16(std::span<const std::uint8_t> bytes, std::size_t at) {
  return static_cast<std::uint16_t>((bytes[at] << 8) | bytes[at + 1]);
}

inline std::uint32_t Big32(std::span<const std::uint8_t> bytes, std::size_t at) {
  return (static_cast<std::uint32_t>(Big16(bytes, at)) << 16) | Big16(bytes, at + 2);
}

inline std::uint64_t Big64(std::span<const std::uint8_t> bytes, std::size_t at) {
  return (static_cast<std::uint64_t>(Big32(bytes, at)) << 32) | Big32(bytes, at + 4);
}

}  // namespace mirnovet
