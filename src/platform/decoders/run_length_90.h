// The run-length stage of ARC's packed, squeezed and crunched methods: a
// 0x90 byte followed by a count N repeats the byte before it to N copies in
// all; 0x90 followed by 0 is a 0x90 itself.
#pragma once

#include <cstdint>

#include "platform/decoders/member_output.h"

namespace mirnovet {

class RunLength90 {
 public:
  explicit RunLength90(MemberOutput& out) : out_(out) {}

  bool Halted() const { return out_.Halted(); }
  bool Short() const { return out_.Short(); }

  void Put(std::uint8_t byte) {
    if (!inRun_) {
      if (byte == kMarker) {
        inRun_ = true;
      } else {
        last_ = byte;
        out_.Put(byte);
      }
      return;
    }
    inRun_ = false;
    if (byte == 0) {
      out_.Put(kMarker);
      return;
    }
    // The byte before the marker was already put once.
    for (unsigned i = 1; i < byte; ++i) out_.Put(last_);
  }

 private:
  static constexpr std::uint8_t kMarker = 0x90;
  MemberOutput& out_;
  std::uint8_t last_ = 0;
  bool inRun_ = false;
};

}  // namespace mirnovet
