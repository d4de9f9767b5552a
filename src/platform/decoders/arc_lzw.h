// ARC's dynamic LZW methods, the LZW of Unix compress: codes of 9 bits
// growing to a maximum, code 256 clears the table, codes read in groups of
// as many bytes as a code has bits.
#pragma once

#include "platform/decoders/member_output.h"
#include "platform/decoders/packed_input.h"

namespace mirnovet {

// Method 8, crunched: the first byte gives the maximum code width (12 as ARC
// writes it), and the LZW output is run-length coded (0x90).
DecodeStatus DecodeArcCrunched(PackedByteReader& in, MemberOutput& out);

// Method 9, squashed: codes of up to 13 bits, no width byte, no run-length.
DecodeStatus DecodeArcSquashed(PackedByteReader& in, MemberOutput& out);

}  // namespace mirnovet
