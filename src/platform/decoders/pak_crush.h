// PAK's crushed method (10): an LZW whose codes widen one bit at a time,
// written with a literal flag while literals are frequent, whose full table
// has its least used strings replaced; its output is run-length coded (0x90).
#pragma once

#include "platform/decoders/member_output.h"
#include "platform/decoders/packed_input.h"

namespace mirnovet {

// Decodes a crushed member up to its end code, or the end of the packed
// bytes (the length check then judges it).
DecodeStatus DecodePakCrushed(PackedByteReader& in, MemberOutput& out);

}  // namespace mirnovet
