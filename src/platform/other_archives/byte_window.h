// Reads the headers of an archive through a window of 64 KiB, so that the
// headers of a small archive, or a run of headers that lie close together,
// cost one read, while a header far from the one before it is read alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/base/byte_source.h"

namespace mirnovet {

class ByteWindow {
 public:
  explicit ByteWindow(ByteSource& source) : source_(source), size_(source.Size()) {}

  std::uint64_t Size() const { return size_; }
  // Whether `length` bytes from `offset` lie inside the source.
  bool Holds(std::uint64_t offset, std::uint64_t length) const {
    return offset <= size_ && length <= size_ - offset;
  }
  // The `length` bytes at `offset`, valid until the next Fetch; null when
  // they lie past the end or cannot be read.
  const std::uint8_t* Fetch(std::uint64_t offset, std::size_t length);

 private:
  // Reads the whole source, no larger than the window, into it; false when
  // it cannot be read (the bytes are then read as the headers ask).
  bool FetchWhole();
  // Makes the window the `wanted` bytes from `offset`; false when they
  // cannot be read.
  bool Fill(std::uint64_t offset, std::size_t wanted);

  static constexpr std::size_t kWindowSize = 64 * 1024;
  static constexpr std::uint64_t kFarApart = kWindowSize / 4;

  ByteSource& source_;
  std::uint64_t size_;
  std::unique_ptr<std::uint8_t[]> window_;
  const std::uint8_t* bytes_ = nullptr;  // the window's: in window_, or held by the source
  std::size_t capacity_ = 0;
  std::uint64_t start_ = 0;
  std::size_t length_ = 0;
  std::uint64_t lastOffset_ = 0;
  bool wholeTried_ = false;
  std::vector<std::uint8_t> single_;  // a header read alone
};

}  // namespace mirnovet
