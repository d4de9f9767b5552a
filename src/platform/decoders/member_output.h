// Where a decoder writes what it decodes: the bytes go on to the caller's
// sink while their count and CRC are kept, and the verdict on the member is
// made from them in one place.
#pragma once

#include <cstdint>
#include <span>

#include "platform/decoders/member_decoder.h"

namespace mirnovet {

class MemberOutput {
 public:
  MemberOutput(DecodedSink& sink, const DecodeRequest& request);

  // Passes `bytes` on. False when the decode must stop: the sink refused
  // them, or they run past the member's stored length; StopStatus() says which.
  bool Write(std::span<const std::uint8_t> bytes);
  DecodeStatus StopStatus() const { return stopStatus_; }

  std::uint64_t DecodedSize() const { return decodedSize_; }
  // True once as many bytes as the member's stored length have been written.
  bool Complete() const { return decodedSize_ == expectedSize_; }

  // The result of a decode that ended with `status`: kOk is kept only when
  // the length and the CRC match the stored ones.
  DecodeResult Finish(DecodeStatus status) const;

 private:
  DecodedSink& sink_;
  MemberCheck check_;
  std::uint64_t expectedSize_;
  std::uint32_t storedCrc_;
  std::uint64_t decodedSize_ = 0;
  std::uint32_t crc_ = 0;
  DecodeStatus stopStatus_ = DecodeStatus::kOk;
};

}  // namespace mirnovet
