// ZIP's method 0: the packed bytes are the member.
#include "platform/decoders/zip_methods.h"

namespace mirnovet {

DecodeStatus CopyStoredZip(PackedInput& input, MemberOutput& output, const DecodeRequest&) {
  for (auto chunk = input.Next(); !chunk.empty(); chunk = input.Next()) {
    if (!output.Write(chunk)) return output.StopStatus();
  }
  return input.Failed() ? DecodeStatus::kDataEndsEarly : DecodeStatus::kOk;
}

}  // namespace mirnovet
