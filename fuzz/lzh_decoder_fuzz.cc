// libFuzzer target: decodes arbitrary bytes as an LZH member of each
// method in turn. The first two bytes give the stored length; a decode
// must end, within the length, with any status.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "decoder_fuzz_input.h"
#include "platform/decoders/lzh_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::span<const std::uint8_t> bytes(data, size);
  mirnovet::MemoryByteSource source(bytes);
  for (std::string_view method : {"-lh0-", "-lh1-", "-lh4-", "-lh5-", "-lh6-", "-lh7-", "-lhx-",
                                  "-lzs-", "-lz5-", "-lz4-", "-pm0-", "-pm1-", "-pm2-"}) {
    mirnovet::DecodeRequest request;
    request.packed = &source;
    request.packedOffset = 2;
    request.packedSize = size - 2;
    request.originalSize = mirnovet::fuzzing::StoredLengthFrom(data);
    request.check = mirnovet::MemberCheck::kCrc16Arc;
    request.methodName = method;
    mirnovet::fuzzing::CountingSink sink;
    const mirnovet::DecodeResult result = mirnovet::DecodeLzhMember(request, sink);
    mirnovet::fuzzing::CheckWithinLength(request, result, sink);
  }
  return 0;
}
