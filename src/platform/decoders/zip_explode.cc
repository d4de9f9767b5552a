// ZIP's method 6, imploding: matches of a 4 KiB or 8 KiB window (flag bit
// 1) coded by Shannon-Fano trees for lengths and distances, and literals
// either coded by a third tree (flag bit 2) or stored as 8 bits. The
// trees lead the data, each as runs of code lengths. Nothing marks the
// end: the data ends at the member's stored length.
#include <algorithm>
#include <array>

#include "platform/decoders/deflate_bits.h"
#include "platform/decoders/deflate_huffman.h"
#include "platform/decoders/zip_methods.h"
#include "platform/decoders/zip_window.h"

namespace mirnovet {
namespace {

constexpr std::uint16_t kLargeWindowFlag = 1u << 1;
constexpr std::uint16_t kLiteralTreeFlag = 1u << 2;
constexpr unsigned kLongLengthSymbol = 63;

// A tree as stored: a byte giving the count of bytes that follow, less
// one; each byte a run of (high nibble + 1) codes of (low nibble + 1) bits.
bool ReadTree(LsbBits& bits, unsigned symbols, PrefixCode& tree) {
  std::array<std::uint8_t, 256> lengths{};
  const unsigned runs = bits.Take(8) + 1;
  unsigned at = 0;
  for (unsigned run = 0; run < runs; ++run) {
    const unsigned byte = bits.Take(8);
    const unsigned count = (byte >> 4) + 1;
    if (at + count > symbols) return false;
    for (unsigned i = 0; i < count; ++i) lengths[at++] = static_cast<std::uint8_t>((byte & 15) + 1);
  }
  return at == symbols && !bits.RanOut() && tree.Build(lengths.data(), symbols);
}

struct Trees {
  bool literals = false;
  PrefixCode literal;
  PrefixCode length;
  PrefixCode distance;
};

bool ReadTrees(LsbBits& bits, Trees& trees) {
  return (!trees.literals || ReadTree(bits, 256, trees.literal)) &&
         ReadTree(bits, 64, trees.length) && ReadTree(bits, 64, trees.distance);
}

}  // namespace

DecodeStatus ExplodeZip(PackedInput& input, MemberOutput& output, const DecodeRequest& request) {
  LsbBits bits(input);
  Trees trees;
  trees.literals = (request.flags & kLiteralTreeFlag) != 0;
  if (!ReadTrees(bits, trees)) return bits.FailureStatus();
  const int distanceBits = (request.flags & kLargeWindowFlag) != 0 ? 7 : 6;
  const unsigned minimumLength = trees.literals ? 3 : 2;
  ZipWindow window(output);
  while (window.Decoded() < request.originalSize) {
    if (bits.Take(1) == 1) {
      const int literal = trees.literals ? trees.literal.Decode(bits, CodeBits::kInverted)
                                         : static_cast<int>(bits.Take(8));
      if (literal < 0 || bits.RanOut()) return bits.FailureStatus();
      if (!window.Put(static_cast<std::uint8_t>(literal))) return output.StopStatus();
      continue;
    }
    const unsigned low = bits.Take(distanceBits);
    const int high = trees.distance.Decode(bits, CodeBits::kInverted);
    const int lengthCode = trees.length.Decode(bits, CodeBits::kInverted);
    if (high < 0 || lengthCode < 0) return bits.FailureStatus();
    unsigned length = static_cast<unsigned>(lengthCode) + minimumLength;
    if (static_cast<unsigned>(lengthCode) == kLongLengthSymbol) length += bits.Take(8);
    if (bits.RanOut()) return bits.FailureStatus();
    const std::size_t distance = ((static_cast<std::size_t>(high) << distanceBits) | low) + 1;
    // The last match may reach past the member's end; its bytes there were
    // never part of the member.
    const std::uint64_t left = request.originalSize - window.Decoded();
    if (!window.Copy(distance, std::min<std::uint64_t>(length, left))) return output.StopStatus();
  }
  return window.Flush() ? DecodeStatus::kOk : output.StopStatus();
}

}  // namespace mirnovet
