// What the member decoders' tests share: a sink that keeps what it is given
// (or refuses after a number of writes), and a decode of bytes in memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/decoders/member_decoder.h"

namespace mirnovet::testing {

class GatheringSink : public DecodedSink {
 public:
  // Accepts `writesAccepted` writes, then refuses.
  explicit GatheringSink(std::size_t writesAccepted = SIZE_MAX) : left_(writesAccepted) {}
  bool Write(std::span<const std::uint8_t> bytes) override {
    if (left_ == 0) return false;
    --left_;
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    return true;
  }
  const std::vector<std::uint8_t>& bytes() const { return bytes_; }

 private:
  std::size_t left_;
  std::vector<std::uint8_t> bytes_;
};

struct Decoded {
  DecodeResult result;
  std::vector<std::uint8_t> bytes;
};

using MemberDecoder = DecodeResult (*)(const DecodeRequest&, DecodedSink&);

// Decodes the member `request` names out of `archive`, held in memory.
inline Decoded DecodeFromMemory(MemberDecoder decoder, std::span<const std::uint8_t> archive,
                                DecodeRequest request) {
  MemoryByteSource source(archive);
  request.packed = &source;
  GatheringSink sink;
  Decoded decoded;
  decoded.result = decoder(request, sink);
  decoded.bytes = sink.bytes();
  return decoded;
}

}  // namespace mirnovet::testing
