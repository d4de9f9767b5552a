// The stored method of every format: the packed bytes are the member.
#pragma once

#include "platform/decoders/member_output.h"
#include "platform/decoders/packed_input.h"

namespace mirnovet {

// Copies every packed byte; kOk, as a stored member has no end of its own.
DecodeStatus CopyStored(PackedByteReader& in, MemberOutput& out);

}  // namespace mirnovet
