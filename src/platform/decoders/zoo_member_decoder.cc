// The table of ZOO's methods, and the decode of one member.
#include "platform/decoders/zoo_member_decoder.h"

#include <array>

#include "platform/decoders/decoded_output.h"
#include "platform/decoders/packed_input.h"
#include "platform/decoders/stored_copy.h"
#include "platform/decoders/zoo_lzw.h"

namespace mirnovet {
namespace {

using MethodDecoder = DecodeStatus (*)(PackedInput&, DecodedOutput&);

struct ZooMethod {
  unsigned method;
  MethodDecoder decode;  // nullptr: known, but not decoded here
};

constexpr std::array<ZooMethod, 3> kMethods = {{
    {0, CopyStored},
    {1, DecodeZooLzw},
    // -lh5-, as LZH stores it: its row takes the LZH decoder's -lh5- entry.
    {2, nullptr},
}};

MethodDecoder FindMethod(unsigned method) {
  for (const ZooMethod& row : kMethods) {
    if (row.method == method) return row.decode;
  }
  return nullptr;
}

}  // namespace

DecodeResult DecodeZooMember(const DecodeRequest& request, DecodedSink& sink) {
  const MethodDecoder decode = FindMethod(request.method);
  if (decode == nullptr) return {.status = DecodeStatus::kUnsupportedMethod};
  PackedInput in(request);
  DecodedOutput out(sink, request);
  const DecodeStatus status = decode(in, out);
  return out.Finish(status, in);
}

}  // namespace mirnovet
