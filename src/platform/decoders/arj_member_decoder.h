// Decoding one member of an ARJ archive by its method byte; the CRC is the
// CRC-32 of the decoded bytes.
#pragma once

#include "platform/decoders/member_decoder.h"

namespace mirnovet {

// Decodes request.packedSize bytes at request.packedOffset with ARJ method
// request.method (0 stored, 1 to 3 LZ77 and Huffman, 4 the fast method),
// handing the bytes to `sink`, and checks the length and request.storedCrc.
// The methods end at request.originalSize: they have no end mark.
// request.flags is the header's ARJ flags byte: a garbled (password-coded)
// member, bit 0, is kUnsupportedMethod.
DecodeResult DecodeArjMember(const DecodeRequest& request, DecodedSink& sink);

}  // namespace mirnovet
