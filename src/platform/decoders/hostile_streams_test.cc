// Packed bytes no packer writes, each small enough to show its fault: a
// code beyond the table, a Huffman tree that loops, code lengths that do
// not make a code. Each must end with a verdict, never hang or overrun.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/decoders/arc_member_decoder.h"
#include "platform/decoders/arj_member_decoder.h"
#include "platform/decoders/zoo_member_decoder.h"
#include "support/decoded_bytes.h"

namespace mirnovet {
namespace {

using testing::DecodeFromMemory;
using testing::MemberDecoder;

using Bytes = std::vector<std::uint8_t>;

struct Field {
  unsigned value;
  unsigned width;
};

// Fields packed low bit first (ARC's LZW, PAK, ZOO) or high bit first (ARJ).
Bytes PackLowFirst(const std::vector<Field>& fields) {
  Bytes bytes;
  std::uint64_t bits = 0;
  unsigned held = 0;
  for (const Field& field : fields) {
    bits |= std::uint64_t{field.value} << held;
    held += field.width;
    for (; held >= 8; held -= 8, bits >>= 8) bytes.push_back(static_cast<std::uint8_t>(bits));
  }
  if (held > 0) bytes.push_back(static_cast<std::uint8_t>(bits));
  return bytes;
}

Bytes PackHighFirst(const std::vector<Field>& fields) {
  Bytes bytes;
  std::uint64_t bits = 0;
  unsigned held = 0;
  for (const Field& field : fields) {
    bits = bits << field.width | field.value;
    held += field.width;
    for (; held >= 8; held -= 8) bytes.push_back(static_cast<std::uint8_t>(bits >> (held - 8)));
  }
  if (held > 0) bytes.push_back(static_cast<std::uint8_t>(bits << (8 - held)));
  return bytes;
}

Bytes Prefixed(Bytes head, const Bytes& tail) {
  head.insert(head.end(), tail.begin(), tail.end());
  return head;
}

struct HostileCase {
  const char* what;
  MemberDecoder decoder;
  unsigned method;
  Bytes packed;
  DecodeStatus expected;
};

std::vector<HostileCase> HostileCases() {
  return {
      {"ARC crunched: a code past the next free one", DecodeArcMember, 8,
       Prefixed({12}, PackLowFirst({{'a', 9}, {300, 9}})), DecodeStatus::kCorruptData},
      {"ARC crunched: a first code that is no byte", DecodeArcMember, 8,
       Prefixed({12}, PackLowFirst({{257, 9}})), DecodeStatus::kCorruptData},
      {"ARC crunched: a width byte of 40",
       DecodeArcMember,
       8,
       {40, 1, 2, 3},
       DecodeStatus::kCorruptData},
      {"ARC squashed: a code past the next free one", DecodeArcMember, 9,
       PackLowFirst({{'a', 9}, {'b', 9}, {400, 9}}), DecodeStatus::kCorruptData},
      // A node whose children are itself: every bit goes round once more.
      {"ARC squeezed: a tree that loops", DecodeArcMember, 4, Bytes{1, 0, 0, 0, 0, 0, 0xFF, 0xFF},
       DecodeStatus::kLengthMismatch},
      {"ARC squeezed: a child past the tree", DecodeArcMember, 4, Bytes{1, 0, 5, 0, 0xFE, 0xFF, 0},
       DecodeStatus::kCorruptData},
      {"ARC squeezed: 300 nodes", DecodeArcMember, 4, Bytes{0x2C, 0x01, 0, 0},
       DecodeStatus::kCorruptData},
      // A flag bit 1: a string code, where the first must be a byte.
      {"PAK crushed: a first code that is no byte", DecodeArcMember, 10,
       PackLowFirst({{1, 1}, {1, 1}}), DecodeStatus::kCorruptData},
      {"PAK crushed: no end code", DecodeArcMember, 10, PackLowFirst({{0, 1}, {'a', 8}}),
       DecodeStatus::kLengthMismatch},
      // Two entries of one bit, both naming the root's own pair.
      {"PAK distilled: a tree that loops", DecodeArcMember, 11, Bytes{2, 0, 1, 0, 0, 0, 0},
       DecodeStatus::kCorruptData},
      {"PAK distilled: a leaf past the symbols", DecodeArcMember, 11,
       Prefixed({2, 0, 10}, PackLowFirst({{2 + 315, 10}, {2 + 256, 10}})),
       DecodeStatus::kCorruptData},
      {"PAK distilled: an inner pair past the tree", DecodeArcMember, 11,
       Prefixed({2, 0, 2}, PackLowFirst({{1, 2}, {2, 2}})), DecodeStatus::kCorruptData},
      {"PAK distilled: 700 entries", DecodeArcMember, 11, Bytes{0xBC, 0x02, 10, 0},
       DecodeStatus::kCorruptData},
      {"PAK distilled: entries of 20 bits", DecodeArcMember, 11, Bytes{2, 0, 20, 0, 0, 0, 0, 0},
       DecodeStatus::kCorruptData},
      {"ZOO LZW: a code past the next free one", DecodeZooMember, 1,
       PackLowFirst({{256, 9}, {'a', 9}, {300, 9}}), DecodeStatus::kCorruptData},
      {"ZOO LZW: no end code", DecodeZooMember, 1, PackLowFirst({{256, 9}, {'a', 9}, {'b', 9}}),
       DecodeStatus::kDataEndsEarly},
      // Three codes of one bit: more than the code space holds.
      {"ARJ: code lengths that overfill the space", DecodeArjMember, 1,
       PackHighFirst({{1, 16}, {3, 5}, {1, 3}, {1, 3}, {1, 3}, {0, 2}}),
       DecodeStatus::kCorruptData},
      // Length 1 (a match of three bytes), distance 0, before any byte.
      {"ARJ fast: a match reaching before the first byte", DecodeArjMember, 4,
       PackHighFirst({{1, 1}, {0, 1}, {0, 1}, {0, 1}, {0, 9}}), DecodeStatus::kCorruptData},
  };
}

TEST(DecoderHostileStreamsTest, EachEndsWithItsVerdict) {
  for (const HostileCase& c : HostileCases()) {
    SCOPED_TRACE(c.what);
    DecodeRequest request;
    request.packedSize = c.packed.size();
    request.originalSize = 1000;
    request.method = c.method;
    request.check = c.decoder == DecodeArjMember ? MemberCheck::kCrc32 : MemberCheck::kCrc16Arc;
    const testing::Decoded decoded = DecodeFromMemory(c.decoder, c.packed, request);
    EXPECT_EQ(decoded.result.status, c.expected) << DecodeStatusText(decoded.result.status);
    EXPECT_LE(decoded.bytes.size(), request.originalSize);
  }
}

}  // namespace
}  // namespace mirnovet
