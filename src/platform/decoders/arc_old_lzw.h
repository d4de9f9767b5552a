// ARC's first LZW methods (5, 6, 7): codes of 12 bits, two in three bytes,
// naming slots of a 4096-entry table that a hash of (prefix, byte) fills.
#pragma once

#include "platform/decoders/member_output.h"
#include "platform/decoders/packed_input.h"

namespace mirnovet {

// Method 5: the old hash, no run-length stage.
DecodeStatus DecodeArcOldCrunched(PackedByteReader& in, MemberOutput& out);
// Method 6: the old hash, then run-length (0x90).
DecodeStatus DecodeArcOldCrunchedRuns(PackedByteReader& in, MemberOutput& out);
// Method 7: the newer, faster hash, then run-length.
DecodeStatus DecodeArcNewHashCrunched(PackedByteReader& in, MemberOutput& out);

}  // namespace mirnovet
