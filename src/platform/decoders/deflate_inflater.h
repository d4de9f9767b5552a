// An inflater of our own for deflate and for deflate64 (which zlib does
// not decode): deflate64 is deflate with a 64 KiB window, 16 extra bits on
// the last length code and two more distance codes.
#pragma once

#include <cstdint>

#include "platform/decoders/member_decoder.h"
#include "platform/decoders/member_output.h"
#include "platform/decoders/packed_input.h"

namespace mirnovet {

enum class DeflateVariant : std::uint8_t { kDeflate, kDeflate64 };

// Inflates the raw stream in `input` into `output`. kOk when the final
// block ended; kCorruptData on an invalid stream; the input's run-out
// status when the stream wants more bytes than there are.
DecodeStatus InflateStream(PackedInput& input, MemberOutput& output, DeflateVariant variant);

}  // namespace mirnovet
