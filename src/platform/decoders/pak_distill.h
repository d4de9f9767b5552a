// PAK's distilled method (11): LZ77 over an 8 KiB window, its literals,
// match lengths and end coded by a Huffman tree stored at the start, its
// distances by a fixed code whose extra bits grow with the output.
#pragma once

#include "platform/decoders/member_output.h"
#include "platform/decoders/packed_input.h"

namespace mirnovet {

// Decodes a distilled member up to its end symbol, or the end of the packed
// bytes (the length check then judges it).
DecodeStatus DecodePakDistilled(PackedByteReader& in, MemberOutput& out);

}  // namespace mirnovet
