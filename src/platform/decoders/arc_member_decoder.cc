// The table of ARC's and PAK's methods, and the decode of one member.
#include "platform/decoders/arc_member_decoder.h"

#include <array>

#include "platform/decoders/arc_lzw.h"
#include "platform/decoders/arc_old_lzw.h"
#include "platform/decoders/arc_squeeze.h"
#include "platform/decoders/member_output.h"
#include "platform/decoders/packed_input.h"
#include "platform/decoders/pak_crush.h"
#include "platform/decoders/pak_distill.h"
#include "platform/decoders/run_length_90.h"
#include "platform/decoders/stored_copy.h"

namespace mirnovet {
namespace {

using MethodDecoder = DecodeStatus (*)(PackedByteReader&, MemberOutput&);

DecodeStatus DecodePacked(PackedByteReader& in, MemberOutput& out) {
  RunLength90 runs(out);
  for (int byte = in.Next(); byte >= 0 && !runs.Halted(); byte = in.Next()) {
    runs.Put(static_cast<std::uint8_t>(byte));
  }
  return DecodeStatus::kOk;
}

struct ArcMethod {
  unsigned method;
  MethodDecoder decode;
};

constexpr std::array<ArcMethod, 11> kMethods = {{
    {1, CopyStored},                // stored, the oldest header
    {2, CopyStored},                // stored
    {3, DecodePacked},              // packed: run-length only
    {4, DecodeArcSqueezed},         // squeezed
    {5, DecodeArcOldCrunched},      // crunched, old hash
    {6, DecodeArcOldCrunchedRuns},  // crunched, old hash, run-length
    {7, DecodeArcNewHashCrunched},  // crunched, new hash, run-length
    {8, DecodeArcCrunched},         // crunched, dynamic LZW, run-length
    {9, DecodeArcSquashed},         // squashed
    {10, DecodePakCrushed},         // PAK's crushed
    {11, DecodePakDistilled},       // PAK's distilled
}};

MethodDecoder FindMethod(unsigned method) {
  for (const ArcMethod& row : kMethods) {
    if (row.method == method) return row.decode;
  }
  return nullptr;
}

}  // namespace

DecodeResult DecodeArcMember(const DecodeRequest& request, DecodedSink& sink) {
  const MethodDecoder decode = FindMethod(request.method);
  if (decode == nullptr) return {.status = DecodeStatus::kUnsupportedMethod};
  PackedByteReader in(request);
  MemberOutput out(sink, request);
  const DecodeStatus status = decode(in, out);
  return out.Finish(status, in.CutShort() ? PackedEnd::kCutShort : PackedEnd::kInTime);
}

}  // namespace mirnovet
