// An image compressed by gzip (.img.gz, .ima.gz), unpacked whole through
// zlib into memory or an unlinked temporary file.
#pragma once

#include "platform/base/byte_source.h"
#include "platform/images/unwrapped.h"

namespace mirnovet {

// The unpacked bytes of every member in turn, as gunzip gives them. Not
// its kind unless the bytes start as a gzip member does (1F 8B, method 8);
// refused when the stream is damaged or cut short.
Unwrapped ProbeGzip(ImageFile& file);

}  // namespace mirnovet
