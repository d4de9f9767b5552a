// libFuzzer target: decodes arbitrary bytes as a ZIP member of each method
// in turn. The first two bytes give the stored length and the third the
// flags; a decode must end, within the length, with any status.
#include <cstddef>
#include <cstdint>
#include <span>

#include "decoder_fuzz_input.h"
#include "platform/decoders/zip_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  const std::span<const std::uint8_t> bytes(data, size);
  mirnovet::MemoryByteSource source(bytes);
  for (unsigned method : {0u, 1u, 2u, 3u, 4u, 5u, 6u, 8u, 9u, 12u, 14u}) {
    mirnovet::DecodeRequest request;
    request.packed = &source;
    request.packedOffset = 3;
    request.packedSize = size - 3;
    request.originalSize = mirnovet::fuzzing::StoredLengthFrom(data);
    request.check = mirnovet::MemberCheck::kCrc32;
    request.method = method;
    request.flags = data[2];
    mirnovet::fuzzing::CountingSink sink;
    const mirnovet::DecodeResult result = mirnovet::DecodeZipMember(request, sink);
    mirnovet::fuzzing::CheckWithinLength(request, result, sink);
  }
  return 0;
}
