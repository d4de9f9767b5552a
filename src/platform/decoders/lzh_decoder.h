// Decodes one LZH member's packed bytes (ZOO's -lh5- members too), by its
// method name, checking its length and its CRC-16.
#pragma once

#include <string_view>

#include "platform/decoders/member_decoder.h"

namespace mirnovet {

// request.methodName is the five characters of the header ("-lh5-"):
// -lh0- and -lz4- (stored), -lh1-, -lh4- to -lh7-, -lhx-, -lzs-, -lz5-,
// -pm0- to -pm2-. request.check is normally kCrc16Arc. Another name gives
// kUnsupportedMethod.
DecodeResult DecodeLzhMember(const DecodeRequest& request, DecodedSink& sink);

// The same for a member packed by -lh5- whatever request.methodName says:
// ZOO's method 2.
DecodeResult DecodeLh5(const DecodeRequest& request, DecodedSink& sink);

// Whether DecodeLzhMember has a decoder for this method name.
bool LzhMethodDecodable(std::string_view methodName);

}  // namespace mirnovet
