// The packed bytes of one member, read through its byte source a chunk at a
// time, so that a decoder takes them one byte at a time without ever holding
// the whole member.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/decoders/member_decoder.h"

namespace mirnovet {

class PackedByteReader {
 public:
  static constexpr std::size_t kChunk = 64 * 1024;

  // Reads request.packedSize bytes from request.packedOffset; where the
  // source holds fewer, the bytes it holds and then the end.
  explicit PackedByteReader(const DecodeRequest& request);

  // The next byte, or -1 at the end of the member's packed bytes.
  int Next() {
    if (at_ == fill_ && !Refill()) return -1;
    return buffer_[at_++];
  }

  // True once the end was met before request.packedSize bytes were read:
  // the source is shorter than the member says, or a read failed.
  bool CutShort() const { return cutShort_; }

 private:
  bool Refill();

  ByteSource* source_;
  std::uint64_t offset_;
  std::uint64_t left_;  // of the bytes the source holds
  bool shorterThanStored_;
  bool cutShort_ = false;
  std::size_t at_ = 0;
  std::size_t fill_ = 0;
  std::vector<std::uint8_t> buffer_ = std::vector<std::uint8_t>(kChunk);
};

}  // namespace mirnovet
