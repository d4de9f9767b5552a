// Bits of packed bytes taken high bit first, as ARJ's and LZH's Huffman
// methods store them. Past the end of the packed bytes it reads zeros, so
// that a decoder may look ahead; taking such bits marks the reader overrun.
#pragma once

#include <cstdint>

#include "platform/decoders/packed_input.h"

namespace mirnovet {

class MsbBitReader {
 public:
  explicit MsbBitReader(PackedByteReader& in) : in_(in) {}

  // The next `count` bits (at most 24), left in the reader.
  unsigned Peek(unsigned count) {
    while (held_ < count) {
      int byte = in_.Next();
      if (byte < 0) {
        byte = 0;
        padding_ += 8;
      }
      bits_ = (bits_ << 8) | static_cast<std::uint64_t>(byte);
      held_ += 8;
    }
    return static_cast<unsigned>((bits_ >> (held_ - count)) & ((1u << count) - 1));
  }

  void Skip(unsigned count) {
    Peek(count);
    held_ -= count;
    if (held_ < padding_) overrun_ = true;
  }

  unsigned Take(unsigned count) {
    const unsigned bits = Peek(count);
    Skip(count);
    return bits;
  }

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
