// LZH's methods through liblhasa's decoders, which keep their own fixed
// windows and pull packed bytes through a callback; the callback reads the
// member's bytes from its archive a chunk at a time.
#include "platform/decoders/lzh_decoder.h"

#include <lha_decoder.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>

#include "platform/decoders/member_output.h"
#include "platform/decoders/packed_input.h"

namespace mirnovet {
namespace {

// The names liblhasa decodes; each is one of its decoder types.
constexpr std::array<std::string_view, 13> kLzhMethods{
    "-lh0-", "-lz4-", "-lh1-", "-lh4-", "-lh5-", "-lh6-", "-lh7-",
    "-lhx-", "-lzs-", "-lz5-", "-pm0-", "-pm1-", "-pm2-",
};

struct DecoderDeleter {
  void operator()(LHADecoder* decoder) const { lha_decoder_free(decoder); }
};
using DecoderHandle = std::unique_ptr<LHADecoder, DecoderDeleter>;

size_t ReadPacked(void* buffer, size_t length, void* input) {
  return static_cast<PackedInput*>(input)->Read(
      std::span(static_cast<std::uint8_t*>(buffer), length));
}

LHADecoderType* FindType(std::string_view methodName) {
  if (std::find(kLzhMethods.begin(), kLzhMethods.end(), methodName) == kLzhMethods.end()) {
    return nullptr;
  }
  std::string name(methodName);
  return lha_decoder_for_name(name.data());
}

// Reads the decoder to the member's stored length; kOk when it got there.
DecodeStatus Pump(LHADecoder& decoder, PackedInput& input, MemberOutput& output) {
  std::array<std::uint8_t, 64 * 1024> out;
  while (!output.Complete()) {
    const std::size_t produced = lha_decoder_read(&decoder, out.data(), out.size());
    if (produced == 0) break;
    if (!output.Write(std::span(out.data(), produced))) return output.StopStatus();
  }
  if (output.Complete()) return DecodeStatus::kOk;
  // The decoders stop short both where the packed bytes run out and where
  // they make no sense.
  return input.Exhausted() ? input.RunOutStatus() : DecodeStatus::kCorruptData;
}

DecodeResult Decode(LHADecoderType* type, const DecodeRequest& request, DecodedSink& sink) {
  if (type == nullptr || request.packed == nullptr) {
    return DecodeResult{DecodeStatus::kUnsupportedMethod, 0, 0};
  }
  PackedInput input(*request.packed, request.packedOffset, request.packedSize);
  MemberOutput output(sink, request);
  DecoderHandle decoder(lha_decoder_new(type, ReadPacked, &input, request.originalSize));
  if (decoder == nullptr) return output.Finish(DecodeStatus::kCorruptData);
  return output.Finish(Pump(*decoder, input, output));
}

}  // namespace

DecodeResult DecodeLzhMember(const DecodeRequest& request, DecodedSink& sink) {
  return Decode(FindType(request.methodName), request, sink);
}

DecodeResult DecodeLh5(const DecodeRequest& request, DecodedSink& sink) {
  return Decode(FindType("-lh5-"), request, sink);
}

bool LzhMethodDecodable(std::string_view methodName) {
  return FindType(methodName) != nullptr;
}

}  // namespace mirnovet
