// Where a decoder writes what it decodes, a chunk or a byte at a time: the
// bytes go on to the caller's sink while their count and CRC are kept, and
// the verdict on the member is made from them in one place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/decoders/member_decoder.h"

namespace mirnovet {

// How the packed bytes ended, as far as the verdict needs to know.
enum class PackedEnd {
  kInTime,    // they lasted as long as the decoder asked for them
  kCutShort,  // the decoder asked for bytes past the member's packed length
};

class MemberOutput {
 public:
  // Bytes put one at a time are gathered into chunks of this size.
  static constexpr std::size_t kChunk = 64 * 1024;

  MemberOutput(DecodedSink& sink, const DecodeRequest& request);

  // Passes `bytes` on at once. False when the decode must stop: the sink
  // refused them, or they run past the member's stored length; StopStatus()
  // says which. Not to be mixed with Put in one decode.
  bool Write(std::span<const std::uint8_t> bytes);
  DecodeStatus StopStatus() const { return stopStatus_; }

  // Gathers one byte; it is counted and handed on with its chunk. Once the
  // chunks run past the stored length they are counted but no longer
  // handed on, and Halted() turns true.
  void Put(std::uint8_t byte) {
    if (fill_ == buffer_.size()) MakeRoom();
    buffer_[fill_++] = byte;
  }
  // True once the sink refused bytes or more bytes came than the member
  // holds: the decoder should stop.
  bool Halted() const { return stopStatus_ != DecodeStatus::kOk; }

  // Bytes written or put so far.
  std::uint64_t DecodedSize() const { return decodedSize_ + fill_; }
  // The member's original size.
  std::uint64_t Expected() const { return expectedSize_; }
  // True once as many bytes as the member's stored length have been written.
  bool Complete() const { return DecodedSize() == expectedSize_; }
  // True while fewer bytes were put than the member holds.
  bool Short() const { return DecodedSize() < expectedSize_; }

  // The result of a decode that ended with `status` (kOk when the stream
  // ended cleanly): a refusing sink makes it kStopped, packed bytes cut
  // short make an incomplete member kDataEndsEarly, and kOk is kept only
  // when the length and the CRC match the stored ones.
  DecodeResult Finish(DecodeStatus status, PackedEnd end = PackedEnd::kInTime);

 private:
  // Flushes a full buffer, or makes the first one: a decoder that only
  // writes chunks never needs it.
  void MakeRoom();
  void Flush();
  void Account(std::span<const std::uint8_t> bytes);
  bool HandOn(std::span<const std::uint8_t> bytes);

  DecodedSink& sink_;
  MemberCheck check_;
  std::uint64_t expectedSize_;
  std::uint32_t storedCrc_;
  std::uint64_t decodedSize_ = 0;  // bytes past the buffer
  std::uint32_t crc_ = 0;
  DecodeStatus stopStatus_ = DecodeStatus::kOk;
  std::size_t fill_ = 0;
  std::vector<std::uint8_t> buffer_;
};

}  // namespace mirnovet
