// ARC's squeezed method (4): a Huffman tree stored before the data, codes
// read low bit first, then the run-length stage (0x90).
#pragma once

#include "platform/decoders/member_output.h"
#include "platform/decoders/packed_input.h"

namespace mirnovet {

DecodeStatus DecodeArcSqueezed(PackedByteReader& in, MemberOutput& out);

}  // namespace mirnovet
