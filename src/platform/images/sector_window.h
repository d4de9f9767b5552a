// Small reads of an image through one aligned 4 KiB block kept in memory:
// a FAT's entries, read one by one as a chain is followed, mostly lie in
// the block read last.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

#include "platform/base/byte_source.h"

namespace mirnovet {

class SectorWindow : public ByteSource {
 public:
  explicit SectorWindow(ByteSource& image) : image_(image) {}
  std::uint64_t Size() const override { return image_.Size(); }
  bool ReadAt(std::uint64_t offset, std::span<std::uint8_t> buffer) override {
    const std::uint64_t block = offset / kBlock * kBlock;
    if (buffer.size() > kBlock || offset + buffer.size() > block + kBlock ||
        block + kBlock > image_.Size()) {
      return image_.ReadAt(offset, buffer);
    }
    if (!loaded_ || block != block_) {
      loaded_ = image_.ReadAt(block, bytes_);
      block_ = block;
      if (!loaded_) return false;
    }
    std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(offset - block), buffer.size(),
                buffer.begin());
    return true;
  }

 private:
  static constexpr std::uint64_t kBlock = 4096;
  ByteSource& image_;
  std::array<std::uint8_t, kBlock> bytes_{};
  std::uint64_t block_ = 0;
  bool loaded_ = false;
};

}  // namespace mirnovet
