// Decoding one member of an ARC or PAK archive, by the method in its
// header's type byte; the CRC is ARC's CRC-16 of the decoded bytes.
#pragma once

#include "platform/decoders/member_decoder.h"

namespace mirnovet {

// Decodes request.packedSize bytes at request.packedOffset with ARC method
// request.method (1 to 9, and PAK's 10 and 11; any other is
// kUnsupportedMethod), handing the bytes to `sink`, and checks the length
// and request.storedCrc.
DecodeResult DecodeArcMember(const DecodeRequest& request, DecodedSink& sink);

}  // namespace mirnovet
