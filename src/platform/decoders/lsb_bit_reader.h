// Bits of packed bytes taken low bit first, as PAK's crushed and distilled
// methods store their codes. Past the end of the packed bytes it reads
// zeros, so that a decoder may take a whole code at once; taking such bits
// marks the reader overrun.
#pragma once

#include <cstdint>

#include "platform/decoders/packed_input.h"

namespace mirnovet {

class LsbBitReader {
 public:
  explicit LsbBitReader(PackedByteReader& in) : in_(in) {}

  // The next `count` bits (at most 24), the first in the lowest bit, left
  // in the reader.
  unsigned Peek(unsigned count) {
    while (held_ < count) {
      int byte = in_.Next();
      if (byte < 0) {
        byte = 0;
        padding_ += 8;
      }
      bits_ |= static_cast<std::uint64_t>(byte) << held_;
      held_ += 8;
    }
    return static_cast<unsigned>(bits_ & ((std::uint64_t{1} << count) - 1));
  }

  void Skip(unsigned count) {
    Peek(count);
    bits_ >>= count;
    held_ -= count;
    if (held_ < padding_) overrun_ = true;
  }

  unsigned Take(unsigned count) {
    const unsigned value = Peek(count);
    Skip(count);
    return value;
  }

  unsigned TakeBit() { return Take(1); }

  // True once a bit past the end of the packed bytes was taken.
  bool Overrun() const { return overrun_; }

 private:
  PackedByteReader& in_;
  std::uint64_t bits_ = 0;
  unsigned held_ = 0;
  unsigned padding_ = 0;  // zero bits held that are no packed bytes
  bool overrun_ = false;
};

}  // namespace mirnovet
