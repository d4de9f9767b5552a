// libFuzzer target: decodes arbitrary bytes as an ARJ member of any method;
// aborts if more than the member's size is handed on.
#include <cstddef>
#include <cstdint>

#include "decoder_fuzz_input.h"
#include "platform/decoders/arj_member_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  mirnovet::fuzzing::CheckDecode(mirnovet::DecodeArjMember, 5, mirnovet::MemberCheck::kCrc32, data,
                                 size);
  return 0;
}
