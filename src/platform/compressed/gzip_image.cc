// zlib's inflate with gzip framing (window bits 16 + 15) checks each
// member's CRC and length; a member that ends is followed by the next, as
// gunzip reads concatenated files.
#include "platform/compressed/gzip_image.h"

#include <array>
#include <vector>

#include "platform/compressed/unpacked_bytes.h"
#include "platform/compressed/zlib_functions.h"

namespace mirnovet {
namespace {

constexpr std::size_t kChunk = 64 * 1024;

}  // namespace

namespace {

// Whether the bytes start as a gzip member does (1F 8B, method 8).
bool LooksLikeGzip(ByteSource& source) {
  std::array<std::uint8_t, 3> magic{};
  return source.Size() >= 18 && source.ReadAt(0, magic) && magic[0] == 0x1F && magic[1] == 0x8B &&
         magic[2] == 8;
}

}  // namespace

Unwrapped ProbeGzip(ImageFile& file) {
  ByteSource& source = *file.bytes;
  if (!LooksLikeGzip(source)) return {};
  const ZlibFunctions* zlib = Zlib();
  if (zlib == nullptr) return Unwrapped::Failed(kNoZlib);
  z_stream stream{};
  if (zlib->InflateInit(&stream, 16 + MAX_WBITS) != Z_OK) {
    return Unwrapped::Failed("not a disk image: a gzip file that cannot be unpacked");
  }
  UnpackedBytes out;
  std::vector<std::uint8_t> in(kChunk);
  std::vector<std::uint8_t> buffer(kChunk);
  std::uint64_t at = 0;
  int status = Z_OK;
  bool memberEnded = false;
  while (true) {
    if (stream.avail_in == 0) {
      if (at >= source.Size()) break;
      const std::size_t count =
          static_cast<std::size_t>(std::min<std::uint64_t>(kChunk, source.Size() - at));
      if (!source.ReadAt(at, std::span(in).first(count))) {
        zlib->inflateEnd(&stream);
        return Unwrapped::Failed("not a disk image: a gzip file that cannot be read");
      }
      at += count;
      stream.next_in = in.data();
      stream.avail_in = static_cast<uInt>(count);
    }
    if (memberEnded) {
      // Another member may follow; anything else after a member is padding,
      // as gunzip treats trailing zeros.
      if (stream.next_in[0] != 0x1F) break;
      zlib->inflateReset(&stream);
      memberEnded = false;
    }
    stream.next_out = buffer.data();
    stream.avail_out = static_cast<uInt>(buffer.size());
    status = zlib->inflate(&stream, Z_NO_FLUSH);
    if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR) break;
    const std::size_t made = buffer.size() - stream.avail_out;
    if (!out.Append(std::span(buffer).first(made))) {
      zlib->inflateEnd(&stream);
      return Unwrapped::Failed("cannot unpack the gzip file: " + out.error());
    }
    if (status == Z_STREAM_END) memberEnded = true;
    if (status == Z_BUF_ERROR && stream.avail_in == 0 && at >= source.Size()) break;
  }
  zlib->inflateEnd(&stream);
  if (!memberEnded) {
    return Unwrapped::Failed(status == Z_DATA_ERROR || status == Z_NEED_DICT
                                 ? "not a disk image: a damaged gzip file"
                                 : "not a disk image: a gzip file cut short");
  }
  return Unwrapped::Disk(out.Finish());
}

}  // namespace mirnovet
