// The output window of ZIP's older methods (shrink, reduce, implode): the
// bytes decoded last, for matches to copy from, handed on each time the
// window fills. A match reaching before the member's start copies zeros,
// as the DOS makers' own extractors did.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/decoders/member_output.h"

namespace mirnovet {

class ZipWindow {
 public:
  static constexpr std::size_t kSize = 1u << 16;

  explicit ZipWindow(MemberOutput& output) : output_(output), bytes_(kSize) {}

  // False when the decode must stop (output.StopStatus() says why).
  bool Put(std::uint8_t byte) {
    bytes_[position_++] = byte;
    ++decoded_;
    return position_ < kSize || Flush();
  }
  // Copies `length` bytes from `distance` back (1 to kSize).
  bool Copy(std::size_t distance, std::size_t length) {
    std::size_t from = (position_ + kSize - distance) % kSize;
    for (std::size_t i = 0; i < length; ++i) {
      if (!Put(bytes_[from])) return false;
      from = (from + 1) % kSize;
    }
    return true;
  }
  // Hands on what is not yet handed on.
  bool Flush() {
    const bool more = output_.Write(std::span(bytes_.data(), position_));
    position_ = 0;
    return more;
  }
  // How many bytes have been decoded so far.
  std::uint64_t Decoded() const { return decoded_; }

 private:
  MemberOutput& output_;
  std::vector<std::uint8_t> bytes_;  // zeros at first
  std::size_t position_ = 0;
  std::uint64_t decoded_ = 0;
};

}  // namespace mirnovet
