// What the member decoders' tests share: a sink that keeps what it is given
// (or refuses past a number of bytes or of writes), and a decode of bytes in
// memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/decoders/member_decoder.h"

namespace mirnovet::testing {

// Keeps every byte written, until a limit set by one of the named makers.
class CollectingSink : public DecodedSink {
 public:
  CollectingSink() = default;
  // Keeps every byte written, and refuses (having kept them) once it holds
  // at least `bytes` bytes.
  static CollectingSink RefusingOnceHolding(std::size_t bytes) {
    CollectingSink sink;
    sink.byteLimit_ = bytes;
    return sink;
  }
  // Keeps the first `writes` writes, and refuses every later one untouched.
  static CollectingSink RefusingAfterWrites(std::size_t writes) {
    CollectingSink sink;
    sink.writesLeft_ = writes;
    return sink;
  }

  bool Write(std::span<const std::uint8_t> bytes) override {
    if (writesLeft_ == 0) return false;
    --writesLeft_;
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    return bytes_.size() < byteLimit_;
  }
  const std::vector<std::uint8_t>& bytes() const { return bytes_; }

 private:
  std::size_t byteLimit_ = SIZE_MAX;
  std::size_t writesLeft_ = SIZE_MAX;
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
  CollectingSink sink;
  Decoded decoded;
  decoded.result = decoder(request, sink);
  decoded.bytes = sink.bytes();
  return decoded;
}

}  // namespace mirnovet::testing
