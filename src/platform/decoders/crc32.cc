// zlib's own CRC-32: the decoders link zlib, and its folded loops are
// several times faster than a byte-wise table.
#include "platform/decoders/crc32.h"

#include <zlib.h>

#include <algorithm>
#include <cstddef>

namespace mirnovet {

std::uint32_t UpdateCrc32(std::uint32_t crc, std::span<const std::uint8_t> bytes) {
  uLong value = crc;
  while (!bytes.empty()) {
    // zlib takes a length of type uInt: long spans go in pieces.
    const std::size_t piece = std::min<std::size_t>(bytes.size(), 1u << 30);
    value = crc32(value, bytes.data(), static_cast<uInt>(piece));
    bytes = bytes.subspan(piece);
  }
  return static_cast<std::uint32_t>(value);
}

}  // namespace mirnovet
