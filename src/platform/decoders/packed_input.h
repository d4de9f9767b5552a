// A member's packed bytes, read from its archive in chunks of fixed size so
// that no decoder holds a whole member in memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/base/byte_source.h"
#include "platform/decoders/member_decoder.h"

namespace mirnovet {

class PackedInput {
 public:
  static constexpr std::size_t kChunkSize = 64 * 1024;

  // The `size` bytes at `offset` of `source`.
  PackedInput(ByteSource& source, std::uint64_t offset, std::uint64_t size);

  // The next chunk; empty once the packed bytes are all given, or when the
  // source ends before them or cannot be read (then Failed() is true). A
  // chunk stays valid until the next call.
  std::span<const std::uint8_t> Next();

  // Up to `buffer.size()` next bytes copied into `buffer`; the count copied.
  std::size_t Read(std::span<std::uint8_t> buffer);

  // True once the source ended before the packed bytes did, or a read failed.
  bool Failed() const { return failed_; }
  // How a stream that asks for more than the packed bytes ends: the data
  // ends early where the archive is cut short or unreadable; where it holds
  // every packed byte, the stream itself is damaged (or its size is).
  DecodeStatus RunOutStatus() const {
    return failed_ ? DecodeStatus::kDataEndsEarly : DecodeStatus::kCorruptData;
  }
  // True once every packed byte has been given out (or none more can be).
  bool Exhausted() const { return (remaining_ == 0 || failed_) && pending_.empty(); }

 private:
  ByteSource& source_;
  std::uint64_t position_;
  std::uint64_t remaining_;
  bool failed_ = false;
  std::vector<std::uint8_t> buffer_;
  std::span<const std::uint8_t> pending_;  // what Read has not yet handed out
};

}  // namespace mirnovet
