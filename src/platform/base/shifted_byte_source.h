// The bytes of another source from an offset on: an archive inside a
// self-extracting program read as if it began the file.
#pragma once

#include <cstdint>
#include <span>

#include "platform/base/byte_source.h"

namespace mirnovet {

class ShiftedByteSource : public ByteSource {
 public:
  // `base` outlives this; `offset` is at most base.Size().
  ShiftedByteSource(ByteSource& base, std::uint64_t offset) : base_(base), offset_(offset) {}
  std::uint64_t Size() const override {
    return base_.Size() > offset_ ? base_.Size() - offset_ : 0;
  }
  bool ReadAt(std::uint64_t offset, std::span<std::uint8_t> buffer) override {
    return offset <= Size() && base_.ReadAt(offset_ + offset, buffer);
  }

 private:
  ByteSource& base_;
  std::uint64_t offset_;
};

}  // namespace mirnovet
