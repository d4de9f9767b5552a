// ZIP's method 9, deflate64, through our own inflater.
#include "platform/decoders/deflate_inflater.h"
#include "platform/decoders/zip_methods.h"

namespace mirnovet {

DecodeStatus InflateDeflate64Zip(PackedInput& input, MemberOutput& output, const DecodeRequest&) {
  return InflateStream(input, output, DeflateVariant::kDeflate64);
}

}  // namespace mirnovet
