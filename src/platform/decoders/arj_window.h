// The sliding window of ARJ's methods: 26,624 bytes, each decoded byte put
// both into it and out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/decoders/member_output.h"

namespace mirnovet {

class ArjWindow {
 public:
  static constexpr std::size_t kSize = 26624;

  explicit ArjWindow(MemberOutput& out) : out_(out) {}

  void Literal(std::uint8_t byte) {
    window_[at_] = byte;
    at_ = at_ + 1 == kSize ? 0 : at_ + 1;
    ++made_;
    out_.Put(byte);
  }

  // Repeats `length` bytes from `distance` + 1 bytes back; false when that
  // reaches before the first byte or past the window.
  bool Copy(std::size_t distance, std::size_t length) {
    if (distance >= kSize || distance >= made_) return false;
    std::size_t from = at_ >= distance + 1 ? at_ - distance - 1 : at_ + kSize - distance - 1;
    for (std::size_t i = 0; i < length; ++i) {
      Literal(window_[from]);
      from = from + 1 == kSize ? 0 : from + 1;
    }
    return true;
  }

  std::uint64_t Made() const { return made_; }

 private:
  MemberOutput& out_;
  std::vector<std::uint8_t> window_ = std::vector<std::uint8_t>(kSize);
  std::size_t at_ = 0;
  std::uint64_t made_ = 0;
};

}  // namespace mirnovet
