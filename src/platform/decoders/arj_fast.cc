// Method 4's codes: a run of up to `steps` 1 bits (ended early by a 0)
// picks a width; the value is the sum of the widths passed over plus that
// many more bits. A length value 0 is a literal (8 bits follow); another
// is a match of value + 2 bytes, whose distance code starts at 9 bits.
#include "platform/decoders/arj_fast.h"

#include "platform/decoders/arj_window.h"
#include "platform/decoders/msb_bit_reader.h"

namespace mirnovet {
namespace {

constexpr unsigned kLengthFirstWidth = 0;
constexpr unsigned kLengthLastWidth = 7;
constexpr unsigned kDistanceFirstWidth = 9;
constexpr unsigned kDistanceLastWidth = 13;
constexpr unsigned kMatchBias = 2;  // a length value 1 is a match of 3 bytes

unsigned ReadValue(MsbBitReader& bits, unsigned firstWidth, unsigned lastWidth) {
  unsigned base = 0;
  unsigned width = firstWidth;
  for (; width < lastWidth; ++width) {
    if (bits.Take(1) == 0) break;
    base += 1u << width;
  }
  return base + (width != 0 ? bits.Take(width) : 0);
}

}  // namespace

DecodeStatus DecodeArjFast(PackedByteReader& in, MemberOutput& out) {
  MsbBitReader bits(in);
  ArjWindow window(out);
  while (out.Short() && !out.Halted()) {
    const unsigned length = ReadValue(bits, kLengthFirstWidth, kLengthLastWidth);
    if (length == 0) {
      const unsigned byte = bits.Take(8);
      if (bits.Overrun()) return DecodeStatus::kDataEndsEarly;
      window.Literal(static_cast<std::uint8_t>(byte));
      continue;
    }
    const unsigned distance = ReadValue(bits, kDistanceFirstWidth, kDistanceLastWidth);
    if (bits.Overrun()) return DecodeStatus::kDataEndsEarly;
    const unsigned total = length + kMatchBias;
    if (window.Made() + total > out.Expected() || !window.Copy(distance, total)) {
      return DecodeStatus::kCorruptData;
    }
  }
  return DecodeStatus::kOk;
}

}  // namespace mirnovet
