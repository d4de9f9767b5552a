// The table of ZOO's methods, and the decode of one member.
#include "platform/decoders/zoo_member_decoder.h"

#include <array>

#include "platform/decoders/lzh_decoder.h"
#include "platform/decoders/member_output.h"
#include "platform/decoders/packed_input.h"
#include "platform/decoders/stored_copy.h"
#include "platform/decoders/zoo_lzw.h"

namespace mirnovet {
namespace {

using MethodDecoder = DecodeStatus (*)(PackedByteReader&, MemberOutput&);

struct ZooMethod {
  unsigned method;
  MethodDecoder decode;  // nullptr: known, but not decoded here
};

constexpr std::array<ZooMethod, 3> kMethods = {{
    {0, CopyStored},
    {1, DecodeZooLzw},
    // -lh5-, as LZH stores it: decoded by the LZH decoder (see below).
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
  // ZOO's method 2 is LZH's -lh5- stream with the same CRC-16.
  if (request.method == 2) return DecodeLh5(request, sink);
  const MethodDecoder decode = FindMethod(request.method);
  if (decode == nullptr) return {.status = DecodeStatus::kUnsupportedMethod};
  PackedByteReader in(request);
  MemberOutput out(sink, request);
  const DecodeStatus status = decode(in, out);
  return out.Finish(status, in.CutShort() ? PackedEnd::kCutShort : PackedEnd::kInTime);
}

}  // namespace mirnovet
