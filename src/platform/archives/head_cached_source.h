// An archive's first bytes read once and kept: telling which format a file
// is in takes a look at its start (and a ZIP's at its end), and then its
// reader starts there again; a small archive is one read for all of them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "platform/base/byte_source.h"

namespace mirnovet {

class HeadCachedSource final : public ByteSource {
 public:
  // The first 64 KiB of `source` (all of a smaller one) are read at the
  // first read that lies within them, and served from memory after.
  explicit HeadCachedSource(ByteSource& source) : source_(source), size_(source.Size()) {}

  std::uint64_t Size() const override { return size_; }
  // Reads within the head come from memory; anything else, or everything
  // when the head could not be read whole, from the source itself, so that
  // a read error is met where it lies.
  bool ReadAt(std::uint64_t offset, std::span<std::uint8_t> buffer) override;

 private:
  static constexpr std::size_t kHeadSize = 64 * 1024;

  bool InHead(std::uint64_t offset, std::size_t length) const {
    return offset <= headLength_ && length <= headLength_ - offset;
  }

  ByteSource& source_;
  std::uint64_t size_;
  std::unique_ptr<std::uint8_t[]> head_;
  std::size_t headLength_ = 0;
  bool tried_ = false;
};

}  // namespace mirnovet
