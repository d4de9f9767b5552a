// One table of ZIP's methods, each row a method number and its decoder.
#include "platform/decoders/zip_decoder.h"

#include <array>

#include "platform/decoders/zip_methods.h"

namespace mirnovet {
namespace {

// An encrypted member's bytes are no stream of its method until they are
// deciphered, which needs a password.
constexpr std::uint16_t kEncryptedFlag = 1;

struct ZipMethodRow {
  unsigned method;
  ZipMethodDecoder decode;
};

constexpr std::array<ZipMethodRow, 11> kZipMethods{{
    {0, CopyStoredZip},
    {1, UnshrinkZip},
    {2, UnreduceZip},
    {3, UnreduceZip},
    {4, UnreduceZip},
    {5, UnreduceZip},
    {6, ExplodeZip},
    {8, InflateZip},
    {9, InflateDeflate64Zip},
    {12, Bunzip2Zip},
    {14, UnlzmaZip},
}};

const ZipMethodRow* FindMethod(unsigned method) {
  for (const ZipMethodRow& row : kZipMethods) {
    if (row.method == method) return &row;
  }
  return nullptr;
}

}  // namespace

DecodeResult DecodeZipMember(const DecodeRequest& request, DecodedSink& sink) {
  const ZipMethodRow* row = FindMethod(request.method);
  if (row == nullptr || request.packed == nullptr || (request.flags & kEncryptedFlag) != 0) {
    return DecodeResult{DecodeStatus::kUnsupportedMethod, 0, 0};
  }
  PackedInput input(*request.packed, request.packedOffset, request.packedSize);
  MemberOutput output(sink, request);
  return output.Finish(row->decode(input, output, request));
}

bool ZipMethodDecodable(unsigned method) {
  return FindMethod(method) != nullptr;
}

}  // namespace mirnovet
