// Where a decoder puts its bytes: gathered a chunk at a time, counted,
// CRC-checked and handed to the caller's sink; and how a decode's result is
// made from the stream's own ending, the length and the CRC.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/decoders/member_decoder.h"

namespace mirnovet {

class PackedByteReader;

class DecodedOutput {
 public:
  static constexpr std::size_t kChunk = 64 * 1024;

  DecodedOutput(DecodedSink& sink, const DecodeRequest& request);

  void Put(std::uint8_t byte) {
    if (fill_ == kChunk) Flush();
    buffer_[fill_++] = byte;
  }

  // True once the sink refused bytes or more bytes came than the member
  // holds: the decoder should stop.
  bool Halted() const { return halted_; }
  // Bytes put so far.
  std::uint64_t Count() const { return flushed_ + fill_; }
  // The member's original size.
  std::uint64_t Expected() const { return expected_; }
  // True while fewer bytes were put than the member holds.
  bool Short() const { return Count() < expected_; }

  // The result of a decode whose stream ended with `streamStatus` (kOk when
  // it ended cleanly); the length and the CRC are checked here.
  DecodeResult Finish(DecodeStatus streamStatus, const PackedByteReader& input);

 private:
  void Flush();
  std::uint32_t Crc() const;

  DecodedSink& sink_;
  MemberCheck check_;
  std::uint32_t storedCrc_;
  std::uint64_t expected_;
  std::uint64_t flushed_ = 0;
  std::uint32_t crc_ = 0;
  bool halted_ = false;
  bool stopped_ = false;
  std::size_t fill_ = 0;
  std::vector<std::uint8_t> buffer_ = std::vector<std::uint8_t>(kChunk);
};

}  // namespace mirnovet
