// Decodes one ZIP member's packed bytes, by its method number, checking its
// length and its CRC-32.
#pragma once

#include "platform/decoders/member_decoder.h"

namespace mirnovet {

// request.method is the ZIP method field (0 stored, 1 shrunk, 2-5 reduced,
// 6 imploded, 8 deflated, 9 deflate64, 12 bzip2, 14 LZMA); request.flags is
// the general-purpose flags (imploding reads bits 1 and 2, LZMA bit 1);
// request.check is normally kCrc32.
// The packed bytes are those after the local header, without any data
// descriptor. A method with no decoder, or an encrypted member (flag bit
// 0), gives kUnsupportedMethod.
DecodeResult DecodeZipMember(const DecodeRequest& request, DecodedSink& sink);

// Whether DecodeZipMember has a decoder for this method.
bool ZipMethodDecodable(unsigned method);

}  // namespace mirnovet
