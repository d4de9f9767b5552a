// CRC-32 joining by arithmetic on polynomials modulo the CRC's: A's CRC
// times x to the power of B's length in bits, plus B's.
#include "platform/base/crc32_join.h"

#include <array>

namespace mirnovet {
namespace {

constexpr std::uint32_t kPolynomial = 0xEDB88320u;

// a times b modulo the polynomial, both in the CRC's reflected order.
std::uint32_t MultiplyModP(std::uint32_t a, std::uint32_t b) {
  std::uint32_t product = 0;
  for (std::uint32_t bit = 1u << 31; bit != 0; bit >>= 1) {
    if ((a & bit) != 0) product ^= b;
    b = (b & 1) != 0 ? (b >> 1) ^ kPolynomial : b >> 1;
  }
  return product;
}

// x to the power 2^k modulo the polynomial, for k = 0 .. 63.
const std::array<std::uint32_t, 64>& PowersOfTwo() {
  static const std::array<std::uint32_t, 64> kPowers = [] {
    std::array<std::uint32_t, 64> powers{};
    powers[0] = 1u << 30;  // x^1
    for (std::size_t k = 1; k < powers.size(); ++k) {
      powers[k] = MultiplyModP(powers[k - 1], powers[k - 1]);
    }
    return powers;
  }();
  return kPowers;
}

}  // namespace

std::uint32_t JoinCrc32(std::uint32_t crcA, std::uint32_t crcB, std::uint64_t lengthB) {
  // x^(8 * lengthB): the bits of lengthB pick powers x^(2^(k+3)).
  std::uint32_t shift = 1u << 31;  // x^0
  for (std::size_t k = 3; lengthB != 0 && k < 64; ++k, lengthB >>= 1) {
    if ((lengthB & 1) != 0) shift = MultiplyModP(PowersOfTwo()[k], shift);
  }
  return MultiplyModP(shift, crcA) ^ crcB;
}

}  // namespace mirnovet
