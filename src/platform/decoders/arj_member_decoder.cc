// The table of ARJ's methods, and the decode of one member.
#include "platform/decoders/arj_member_decoder.h"

#include <array>

#include "platform/decoders/arj_fast.h"
#include "platform/decoders/arj_lz_huffman.h"
#include "platform/decoders/member_output.h"
#include "platform/decoders/packed_input.h"
#include "platform/decoders/stored_copy.h"

namespace mirnovet {
namespace {

// Bit 0 of request.flags; the other bits are not looked at.
constexpr std::uint16_t kGarbled = 0x01;

using MethodDecoder = DecodeStatus (*)(PackedByteReader&, MemberOutput&);

struct ArjMethod {
  unsigned method;
  MethodDecoder decode;
};

// Methods 1 to 3 differ only in how hard the packer searched.
constexpr std::array<ArjMethod, 5> kMethods = {{
    {0, CopyStored},
    {1, DecodeArjLzHuffman},
    {2, DecodeArjLzHuffman},
    {3, DecodeArjLzHuffman},
    {4, DecodeArjFast},
}};

// Methods are matched by value and not used as an index, so a number without a row, such as 5,
// gives null, which the caller must test before calling.
MethodDecoder FindMethod(unsigned method) {
  for (const ArjMethod& row : kMethods) {
    if (row.method == method) return row.decode;
  }
  return nullptr;
}

}  // namespace

DecodeResult DecodeArjMember(const DecodeRequest& request, DecodedSink& sink) {
  const MethodDecoder decode = FindMethod(request.method);
  // Both refusals come before the reader and the output are made, so the sink gets no bytes.
  if (decode == nullptr || (request.flags & kGarbled) != 0) {
    return {.status = DecodeStatus::kUnsupportedMethod};
  }
  PackedByteReader in(request);
  MemberOutput out(sink, request);
  const DecodeStatus status = decode(in, out);
  // The decoder's status is not yet the result: Finish also takes whether the packed bytes were
  // cut short, asked once the decoder has done its reading.
  return out.Finish(status, in.CutShort() ? PackedEnd::kCutShort : PackedEnd::kInTime);
}

}  // namespace mirnovet
