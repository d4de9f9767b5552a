// ZOO's LZW method (1): codes of 9 to 13 bits read low bit first, code 256
// clears the table, code 257 ends the stream.
#pragma once

#include "platform/decoders/member_output.h"
#include "platform/decoders/packed_input.h"

namespace mirnovet {

DecodeStatus DecodeZooLzw(PackedByteReader& in, MemberOutput& out);

}  // namespace mirnovet
