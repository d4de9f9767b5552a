// ARJ's method 4, its fastest: LZ77 over the same window, with lengths and
// distances in codes of a unary prefix and a few bits, and no Huffman.
#pragma once

#include "platform/decoders/member_output.h"
#include "platform/decoders/packed_input.h"

namespace mirnovet {

// Decodes until the member's original size is reached.
DecodeStatus DecodeArjFast(PackedByteReader& in, MemberOutput& out);

}  // namespace mirnovet
