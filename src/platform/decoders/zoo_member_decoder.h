// Decoding one member of a ZOO archive by its method; the CRC is the
// CRC-16 of the decoded bytes.
#pragma once

#include "platform/decoders/member_decoder.h"

namespace mirnovet {

// Decodes request.packedSize bytes at request.packedOffset with ZOO method
// request.method (0 stored, 1 LZW; 2, -lh5-, is kUnsupportedMethod until
// the LZH decoder is joined to it), handing the bytes to `sink`, and checks
// the length and request.storedCrc.
DecodeResult DecodeZooMember(const DecodeRequest& request, DecodedSink& sink);

}  // namespace mirnovet
