// libFuzzer target: decodes arbitrary bytes as a ZOO member of any method;
// aborts if more than the member's size is handed on.
#include <cstddef>
#include <cstdint>

#include "decoder_fuzz_input.h"
#include "platform/decoders/zoo_member_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  mirnovet::fuzzing::CheckDecode(mirnovet::DecodeZooMember, 3, mirnovet::MemberCheck::kCrc16Arc,
                                 data, size);
  return 0;
}
