/*
 * Checks UpdateCrc16 and UpdateCrc32 on a standard string, on empty input, which must leave 0
 * unchanged, and on input fed in pieces.
 */
#include <gtest/gtest.h>

#include <string_view>

#include "platform/decoders/crc16.h"
#include "platform/decoders/crc32.h"

namespace mirnovet {
namespace {

std::span<const std::uint8_t> Bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// The check values of the two CRCs' catalogue entries (CRC-16/ARC,
// CRC-32/ISO-HDLC), over "123456789".
TEST(DecoderCrcTest, CheckValues) {
  EXPECT_EQ(UpdateCrc16(0, Bytes("123456789")), 0xBB3D);
  EXPECT_EQ(UpdateCrc32(0, Bytes("123456789")), 0xCBF43926u);
  EXPECT_EQ(UpdateCrc16(0, {}), 0);
  EXPECT_EQ(UpdateCrc32(0, {}), 0u);
}

// The first call's result starts the second. For CRC-32 this works because each call undoes the
// previous call's final inversion on entry.
TEST(DecoderCrcTest, ContinuesAcrossPieces) {
  EXPECT_EQ(UpdateCrc16(UpdateCrc16(0, Bytes("1234")), Bytes("56789")), 0xBB3D);
  EXPECT_EQ(UpdateCrc32(UpdateCrc32(0, Bytes("1234")), Bytes("56789")), 0xCBF43926u);
}

}  // namespace
}  // namespace mirnovet
