// The deflate stream inside a gzip file held in memory, as a request the
// member decoders take: so that a gzipped image found inside an archive is
// unpacked as a member is, every byte it gives counted by the caller's sink.
#pragma once

#include <optional>

#include "platform/base/byte_source.h"
#include "platform/decoders/member_decoder.h"

namespace mirnovet {

// Whether the bytes start as a gzip member does (1F 8B, method 8).
bool StartsAsGzip(ByteSource& source);

// The first member's deflate data after its header (the extra field, name,
// comment and header CRC stepped over), to be checked against the CRC-32
// and the length of the file's trailer; nullopt when the bytes are no gzip
// file or end within its header. A file of several members decodes as its
// first, whose length and CRC then differ from the trailer's.
std::optional<DecodeRequest> GzipStreamRequest(ByteSource& source);

}  // namespace mirnovet
