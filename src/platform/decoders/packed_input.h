// A member's packed bytes, read from its archive in chunks of fixed size so
// that no decoder holds a whole member in memory: taken a chunk at a time,
// or one byte at a time through the inline reader built on the chunks.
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

// The packed bytes of one member, one byte at a time from PackedInput's
// chunks; the byte fetch is inline, the chunk fetch only at a chunk's end.
class PackedByteReader {
 public:
  // Reads request.packedSize bytes from request.packedOffset; where the
  // source holds fewer, the bytes it holds and then the end.
  explicit PackedByteReader(const DecodeRequest& request);
  // The chunk reader may read from the reader's own empty source.
  PackedByteReader(const PackedByteReader&) = delete;
  PackedByteReader& operator=(const PackedByteReader&) = delete;

  // The next byte, or -1 at the end of the member's packed bytes.
  int Next() {
    if (at_ == end_ && !Refill()) return -1;
    return *at_++;
  }

  // True once the end was met before request.packedSize bytes were read:
  // the source is shorter than the member says, or a read failed.
  bool CutShort() const { return input_.Failed(); }

 private:
  bool Refill();

  MemoryByteSource none_{{}};  // read from when a request names no source
  PackedInput input_;
  const std::uint8_t* at_ = nullptr;
  const std::uint8_t* end_ = nullptr;
};

}  // namespace mirnovet
