// CRC-16 (0xA001, reflected), one table lookup a byte.
#include "platform/decoders/crc16.h"

#include <array>

namespace mirnovet {
namespace {

// Entry i is what eight shifts make of i. Entry 128 is 0xA001: seven shifts bring it to 1, and the
// eighth applies the polynomial.
constexpr std::array<std::uint16_t, 256> MakeTable() {
  std::array<std::uint16_t, 256> table{};
  for (unsigned i = 0; i < 256; ++i) {
    unsigned value = i;
    for (int bit = 0; bit < 8; ++bit) value = (value & 1) != 0 ? (value >> 1) ^ 0xA001 : value >> 1;
    table[i] = static_cast<std::uint16_t>(value);
  }
  return table;
}

constexpr std::array<std::uint16_t, 256> kTable = MakeTable();

}  // namespace

std::uint16_t UpdateCrc16(std::uint16_t crc, std::span<const std::uint8_t> bytes) {
  for (std::uint8_t byte : bytes) {
    // The low byte is the one shifted out, so it is combined with the input byte to pick the
    // entry.
    crc = static_cast<std::uint16_t>((crc >> 8) ^ kTable[(crc ^ byte) & 0xFF]);
  }
  return crc;
}

}  // namespace mirnovet
