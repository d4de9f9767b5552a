// The deflate stream inside a gzip file held in memory, as a request the
// member decoders take, and every member of such a file inflated in turn:
// so that a gzipped image found inside an archive is unpacked as a member
// is, every byte it gives counted by the caller's sink.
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

// Every member of the gzip file in turn inflated into `sink`, as gunzip
// reads a file of several (gzip files put one after another): each
// member's length and CRC-32 checked against its own trailer. What follows
// the last member without starting as one is padding, as gunzip takes it.
// kCorruptData for bytes that are no gzip file; kUnsupportedMethod when
// zlib cannot be loaded. The result's size is the whole file's, its CRC
// that of the last member.
DecodeResult DecodeGzipFile(ByteSource& source, DecodedSink& sink);

}  // namespace mirnovet
