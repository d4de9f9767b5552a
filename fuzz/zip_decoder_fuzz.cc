// libFuzzer target: decodes arbitrary bytes as a ZIP member of each method
// in turn. The first two bytes give the stored length and the third the
// flags; a decode must end, within the length, with any status.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "platform/decoders/zip_decoder.h"

namespace {

class CountingSink : public mirnovet::DecodedSink {
 public:
  bool Write(std::span<const std::uint8_t> bytes) override {
    written += bytes.size();
    return true;
  }
  std::size_t written = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  const std::span<const std::uint8_t> bytes(data, size);
  mirnovet::MemoryByteSource source(bytes);
  for (unsigned method : {0u, 1u, 2u, 3u, 4u, 5u, 6u, 8u, 9u, 12u, 14u}) {
    mirnovet::DecodeRequest request;
    request.packed = &source;
    request.packedOffset = 3;
    request.packedSize = size - 3;
    request.originalSize = (data[0] | (data[1] << 8)) * 16u;
    request.check = mirnovet::MemberCheck::kCrc32;
    request.method = method;
    request.flags = data[2];
    CountingSink sink;
    const mirnovet::DecodeResult result = mirnovet::DecodeZipMember(request, sink);
    if (sink.written != result.decodedSize || result.decodedSize > request.originalSize) abort();
  }
  return 0;
}
