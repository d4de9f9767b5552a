// An image compressed by gzip (.img.gz, .ima.gz), unpacked through zlib
// only as far as it is read.
#pragma once

#include "platform/base/byte_source.h"
#include "platform/images/unwrapped.h"

namespace mirnovet {

// The unpacked bytes of every member in turn, as gunzip gives them. Not
// its kind unless the bytes start as a gzip member does (1F 8B, method 8);
// refused when the stream is damaged or cut short within its first bytes
// (later damage fails the read that reaches it).
Unwrapped ProbeGzip(ImageFile& file);

}  // namespace mirnovet
