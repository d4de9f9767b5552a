// What the member decoders' fuzz targets share: a sink that only counts,
// arbitrary bytes read as a method, an original size and a CRC, then the
// packed bytes; a decode that hands on more than the original size, or says
// it decoded other than it handed on, aborts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "platform/decoders/member_decoder.h"

namespace mirnovet::fuzzing {

class CountingSink : public DecodedSink {
 public:
  bool Write(std::span<const std::uint8_t> bytes) override {
    count += bytes.size();
    return true;
  }
  std::uint64_t count = 0;
};

// Aborts unless the decode handed on exactly what it says it decoded, and
// no more than the member's original size.
inline void CheckWithinLength(const DecodeRequest& request, const DecodeResult& result,
                              const CountingSink& sink) {
  if (sink.count != result.decodedSize || result.decodedSize > request.originalSize) std::abort();
}

// A stored length taken from two little-endian bytes, in steps of 16 so that
// short inputs still ask for outputs of some size.
inline std::uint32_t StoredLengthFrom(const std::uint8_t* data) {
  return (data[0] | (data[1] << 8)) * 16u;
}

// Bytes: method (modulo `methods`), original size (20 bits of 3 bytes, little-endian),
// CRC (4 bytes), then the packed bytes.
inline void CheckDecode(DecodeResult (*decode)(const DecodeRequest&, DecodedSink&),
                        unsigned methods, MemberCheck check, const std::uint8_t* data,
                        std::size_t size) {
  constexpr std::size_t kPrefix = 8;
  if (size < kPrefix) return;
  MemoryByteSource source(std::span(data + kPrefix, size - kPrefix));
  DecodeRequest request;
  request.packed = &source;
  request.packedSize = size - kPrefix;
  request.method = data[0] % methods;
  // Up to 1 MiB: a few packed bytes may stand for that much.
  request.originalSize = data[1] | (data[2] << 8) | ((std::uint32_t{data[3]} & 0x0F) << 16);
  request.storedCrc =
      data[4] | (data[5] << 8) | (std::uint32_t{data[6]} << 16) | (std::uint32_t{data[7]} << 24);
  request.check = check;
  CountingSink sink;
  const DecodeResult result = decode(request, sink);
  if (sink.count > request.originalSize) std::abort();
  if (result.status == DecodeStatus::kOk && sink.count != request.originalSize) std::abort();
}

}  // namespace mirnovet::fuzzing
