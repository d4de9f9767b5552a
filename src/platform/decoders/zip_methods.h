// The decoders of ZIP's compression methods, one per method, as the ZIP
// entry point's table calls them. Each reads `input` to the end of its
// stream and writes to `output`; kOk means the stream ended cleanly (the
// length and the CRC are judged by the caller).
#pragma once

#include "platform/decoders/member_decoder.h"
#include "platform/decoders/member_output.h"
#include "platform/decoders/packed_input.h"

namespace mirnovet {

using ZipMethodDecoder = DecodeStatus (*)(PackedInput& input, MemberOutput& output,
                                          const DecodeRequest& request);

DecodeStatus CopyStoredZip(PackedInput& input, MemberOutput& output, const DecodeRequest& request);
DecodeStatus UnshrinkZip(PackedInput& input, MemberOutput& output, const DecodeRequest& request);
DecodeStatus UnreduceZip(PackedInput& input, MemberOutput& output, const DecodeRequest& request);
DecodeStatus ExplodeZip(PackedInput& input, MemberOutput& output, const DecodeRequest& request);
DecodeStatus InflateZip(PackedInput& input, MemberOutput& output, const DecodeRequest& request);
DecodeStatus InflateDeflate64Zip(PackedInput& input, MemberOutput& output,
                                 const DecodeRequest& request);
DecodeStatus Bunzip2Zip(PackedInput& input, MemberOutput& output, const DecodeRequest& request);
DecodeStatus UnlzmaZip(PackedInput& input, MemberOutput& output, const DecodeRequest& request);

}  // namespace mirnovet
