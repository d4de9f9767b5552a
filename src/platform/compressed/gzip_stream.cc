// A gzip member: 0 1F 8B | 2 method | 3 flags | 4 time | 8 extra flags |
// 9 system | 10 the extra field (flag 4: its length, 2 bytes, then it), the
// name (flag 8) and the comment (flag 16), each ended by a NUL, the header's
// CRC-16 (flag 2) | the deflate data | the CRC-32 and length of the data.
#include "platform/compressed/gzip_stream.h"

#include <array>

#include "platform/base/little_endian.h"

namespace mirnovet {
namespace {

constexpr std::uint64_t kFixedHeader = 10;
constexpr std::uint64_t kTrailer = 8;
constexpr unsigned kDeflated = 8;
constexpr std::uint8_t kHeaderCrc = 2;
constexpr std::uint8_t kExtraField = 4;
constexpr std::uint8_t kName = 8;
constexpr std::uint8_t kComment = 16;

// The offset just past the NUL that ends the text at `at`, or nullopt
// when the bytes end first.
std::optional<std::uint64_t> PastText(ByteSource& source, std::uint64_t at, std::uint64_t end) {
  std::array<std::uint8_t, 256> chunk{};
  while (at < end) {
    const std::size_t count =
        static_cast<std::size_t>(std::min<std::uint64_t>(chunk.size(), end - at));
    if (!source.ReadAt(at, std::span(chunk).first(count))) return std::nullopt;
    for (std::size_t i = 0; i < count; ++i) {
      if (chunk[i] == 0) return at + i + 1;
    }
    at += count;
  }
  return std::nullopt;
}

}  // namespace

bool StartsAsGzip(ByteSource& source) {
  std::array<std::uint8_t, 3> magic{};
  return source.Size() >= kFixedHeader + kTrailer && source.ReadAt(0, magic) && magic[0] == 0x1F &&
         magic[1] == 0x8B && magic[2] == kDeflated;
}

std::optional<DecodeRequest> GzipStreamRequest(ByteSource& source) {
  if (!StartsAsGzip(source)) return std::nullopt;
  const std::uint64_t end = source.Size() - kTrailer;
  std::array<std::uint8_t, kFixedHeader> header{};
  std::array<std::uint8_t, kTrailer> trailer{};
  if (!source.ReadAt(0, header) || !source.ReadAt(end, trailer)) return std::nullopt;
  const std::uint8_t flags = header[3];
  std::optional<std::uint64_t> at = kFixedHeader;
  if ((flags & kExtraField) != 0) {
    std::array<std::uint8_t, 2> length{};
    if (*at + 2 > end || !source.ReadAt(*at, length)) return std::nullopt;
    at = *at + 2 + Little16(length, 0);
  }
  if ((flags & kName) != 0) at = PastText(source, *at, end);
  if (at && (flags & kComment) != 0) at = PastText(source, *at, end);
  if (at && (flags & kHeaderCrc) != 0) at = *at + 2;
  if (!at || *at > end) return std::nullopt;
  DecodeRequest request;
  request.packed = &source;
  request.packedOffset = *at;
  request.packedSize = end - *at;
  request.originalSize = Little32(trailer, 4);
  request.storedCrc = Little32(trailer, 0);
  request.check = MemberCheck::kCrc32;
  request.method = kDeflated;
  request.methodName = "Deflated";
  return request;
}

}  // namespace mirnovet
