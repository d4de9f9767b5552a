// A block: its count of symbols (16 bits), the code of the code lengths,
// the literal-and-length code, the distance code. A literal-and-length
// symbol below 256 is a byte; above, a match of (symbol - 253) bytes whose
// distance symbol j stands for 2^(j-1) + (j-1 more bits), or 0 for j = 0.
#include "platform/decoders/arj_lz_huffman.h"

#include <array>
#include <cstdint>

#include "platform/decoders/arj_huffman_code.h"
#include "platform/decoders/arj_window.h"
#include "platform/decoders/msb_bit_reader.h"

namespace mirnovet {
namespace {

constexpr unsigned kLiteralCodes = 510;  // 256 bytes and match lengths 3 to 256
constexpr unsigned kLengthCodes = 19;    // the code that codes code lengths
constexpr unsigned kDistanceCodes = 17;
constexpr unsigned kLiteralCountBits = 9;
constexpr unsigned kLengthCountBits = 5;
constexpr unsigned kDistanceCountBits = 5;
constexpr unsigned kMatchBias = 253;  // symbol 256 is a match of 3 bytes

struct BlockCodes {
  ArjHuffmanCode lengths;
  ArjHuffmanCode literals;
  ArjHuffmanCode distances;
};

// A code of code lengths (or the distance code): a count, then each length
// in three bits, 7 meaning 7 plus one more for each further 1 bit up to a 0.
// After the `zerosAfter`th length, two bits give a count of zero lengths.
bool ReadShortCode(MsbBitReader& bits, ArjHuffmanCode& code, unsigned symbols, unsigned countBits,
                   int zerosAfter) {
  const unsigned count = bits.Take(countBits);
  if (count == 0) {
    const unsigned symbol = bits.Take(countBits);
    code.BuildSingle(symbol);
    return symbol < symbols;
  }
  if (count > symbols) return false;
  std::array<std::uint8_t, kLengthCodes> lengths{};
  unsigned i = 0;
  while (i < count) {
    unsigned length = bits.Peek(3);
    if (length < 7) {
      bits.Skip(3);
    } else {
      const unsigned more = bits.Peek(16);
      for (unsigned mask = 1u << 12; (more & mask) != 0; mask >>= 1) ++length;
      if (length > ArjHuffmanCode::kMaxLength) return false;
      bits.Skip(length - 3);
    }
    lengths[i++] = static_cast<std::uint8_t>(length);
    if (static_cast<int>(i) == zerosAfter) {
      i += bits.Take(2);
      if (i > count) return false;
    }
  }
  return code.Build(std::span(lengths.data(), symbols));
}

// The literal-and-length code: a count, then each length coded by the code
// of code lengths; its symbols 0 to 2 are runs of zero lengths.
bool ReadLiteralCode(MsbBitReader& bits, BlockCodes& codes) {
  const unsigned count = bits.Take(kLiteralCountBits);
  if (count == 0) {
    const unsigned symbol = bits.Take(kLiteralCountBits);
    codes.literals.BuildSingle(symbol);
    return symbol < kLiteralCodes;
  }
  if (count > kLiteralCodes) return false;
  std::array<std::uint8_t, kLiteralCodes> lengths{};
  unsigned i = 0;
  while (i < count) {
    const unsigned symbol = codes.lengths.Decode(bits);
    if (symbol > 2) {
      lengths[i++] = static_cast<std::uint8_t>(symbol - 2);
      continue;
    }
    const unsigned zeros = symbol == 0 ? 1 : symbol == 1 ? bits.Take(4) + 3 : bits.Take(9) + 20;
    if (i + zeros > count) return false;
    i += zeros;
  }
  return codes.literals.Build(lengths);
}

bool ReadBlockCodes(MsbBitReader& bits, BlockCodes& codes) {
  return ReadShortCode(bits, codes.lengths, kLengthCodes, kLengthCountBits, 3) &&
         ReadLiteralCode(bits, codes) &&
         ReadShortCode(bits, codes.distances, kDistanceCodes, kDistanceCountBits, -1);
}

unsigned ReadDistance(MsbBitReader& bits, const ArjHuffmanCode& distances) {
  const unsigned symbol = distances.Decode(bits);
  if (symbol == 0) return 0;
  return (1u << (symbol - 1)) + bits.Take(symbol - 1);
}

}  // namespace

DecodeStatus DecodeArjLzHuffman(PackedByteReader& in, MemberOutput& out) {
  MsbBitReader bits(in);
  ArjWindow window(out);
  BlockCodes codes;
  // The count is 16 bits; a block of count 0 holds 65,536 symbols.
  std::uint16_t leftInBlock = 0;
  while (out.Short() && !out.Halted()) {
    if (leftInBlock == 0) {
      leftInBlock = static_cast<std::uint16_t>(bits.Take(16));
      if (!ReadBlockCodes(bits, codes)) {
        return bits.Overrun() ? DecodeStatus::kDataEndsEarly : DecodeStatus::kCorruptData;
      }
    }
    --leftInBlock;
    const unsigned symbol = codes.literals.Decode(bits);
    if (symbol < 256) {
      window.Literal(static_cast<std::uint8_t>(symbol));
    } else {
      const unsigned length = symbol - kMatchBias;
      const unsigned distance = ReadDistance(bits, codes.distances);
      if (bits.Overrun()) return DecodeStatus::kDataEndsEarly;
      if (window.Made() + length > out.Expected() || !window.Copy(distance, length)) {
        return DecodeStatus::kCorruptData;
      }
    }
    if (bits.Overrun()) return DecodeStatus::kDataEndsEarly;
  }
  return DecodeStatus::kOk;
}

}  // namespace mirnovet
