// zlib, loaded the first time a compressed image is opened rather than at
// start: most runs open none, and every library linked in costs each start
// of the program.
#pragma once

#include <zlib.h>

namespace mirnovet {

struct ZlibFunctions {
  int (*inflateInitVersioned)(z_streamp, int, const char*, int);
  int (*inflate)(z_streamp, int);
  int (*inflateReset)(z_streamp);
  int (*inflateEnd)(z_streamp);
  uLong (*crc32)(uLong, const Bytef*, uInt);
  // nullptr where the library is older than 1.2.9: the check value is
  // then always worked out as the stream is inflated.
  int (*inflateValidate)(z_streamp, int);

  // inflateInit2, as the macro of zlib.h calls the function.
  int InflateInit(z_streamp stream, int windowBits) const {
    return inflateInitVersioned(stream, windowBits, ZLIB_VERSION,
                                static_cast<int>(sizeof(z_stream)));
  }
};

// The library's functions, or nullptr when it cannot be loaded.
const ZlibFunctions* Zlib();

// The reason given when Zlib() is nullptr.
inline constexpr const char* kNoZlib = "cannot unpack: the zlib library (libz.so.1) is missing";

}  // namespace mirnovet
