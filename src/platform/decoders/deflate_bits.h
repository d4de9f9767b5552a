// Reads a packed stream a bit at a time, least significant bit of each byte
// first, as deflate, implode, shrink and reduce all pack their codes. Past
// the end of the packed bytes it reads zeros and counts them, so decode
// loops need no check per bit: RanOut() says whether one was used.
#pragma once

#include <cstdint>
#include <span>

#include "platform/decoders/packed_input.h"

namespace mirnovet {

class LsbBits {
 public:
  explicit LsbBits(PackedInput& input) : input_(input) {}

  // Makes at least 57 bits available.
  void Refill() {
    while (count_ <= 56) {
      if (chunk_.empty()) chunk_ = input_.Next();
      std::uint64_t byte = 0;
      if (chunk_.empty()) {
        ++overrun_;
      } else {
        byte = chunk_.front();
        chunk_ = chunk_.subspan(1);
      }
      bits_ |= byte << count_;
      count_ += 8;
    }
  }

  // The next `count` bits (at most 32), the first read in the lowest bit.
  unsigned Take(int count) {
    if (count_ < count) Refill();
    const auto value = static_cast<unsigned>(bits_ & ((std::uint64_t{1} << count) - 1));
    Drop(count);
    return value;
  }

  // The next bits without taking them; Refill first for more than are held.
  std::uint64_t Peek() const { return bits_; }
  int Held() const { return count_; }
  void Drop(int count) {
    bits_ >>= count;
    count_ -= count;
  }
  // Skips to the next byte boundary of the stream.
  void AlignToByte() { Drop(count_ % 8); }

  // True once a bit past the packed bytes has been taken.
  bool RanOut() const { return overrun_ * 8 > static_cast<unsigned>(count_); }
  // How a stream that fails here ends: ran out, or damaged.
  DecodeStatus FailureStatus() const {
    return RanOut() ? input_.RunOutStatus() : DecodeStatus::kCorruptData;
  }

 private:
  PackedInput& input_;
  std::span<const std::uint8_t> chunk_;
  std::uint64_t bits_ = 0;
  int count_ = 0;
  unsigned overrun_ = 0;
};

}  // namespace mirnovet
