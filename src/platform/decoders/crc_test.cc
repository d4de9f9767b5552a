// The two CRCs on the catalogue's check string, whole and in pieces.
#include <gtest/gtest.h>

#include <span>
#include <string_view>

#include "platform/decoders/crc16.h"
#include "platform/decoders/crc32.h"

namespace mirnovet {
namespace {

std::span<const std::uint8_t> Span(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

TEST(Crc, TheCheckValuesOfTheCatalogueOfCrcs) {
  // CRC-16/ARC and CRC-32 (ISO-HDLC) of "123456789".
  EXPECT_EQ(UpdateCrc16(0, Span("123456789")), 0xBB3D);
  EXPECT_EQ(UpdateCrc32(0, Span("123456789")), 0xCBF43926u);
  EXPECT_EQ(UpdateCrc16(0, {}), 0);
  EXPECT_EQ(UpdateCrc32(0, {}), 0u);
}

TEST(Crc, APieceAtATimeIsTheWhole) {
  EXPECT_EQ(UpdateCrc16(UpdateCrc16(0, Span("1234")), Span("56789")), 0xBB3D);
  EXPECT_EQ(UpdateCrc32(UpdateCrc32(0, Span("1234")), Span("56789")), 0xCBF43926u);
}

}  // namespace
}  // namespace mirnovet
