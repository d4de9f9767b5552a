// A gzip member: 0 1F 8B | 2 method | 3 flags | 4 time | 8 extra flags |
// 9 system | 10 the extra field (flag 4: its length, 2 bytes, then it), the
// name (flag 8) and the comment (flag 16), each ended by a NUL, the header's
// CRC-16 (flag 2) | the deflate data | the CRC-32 and length of the data.
#include "platform/compressed/gzip_stream.h"

#include <algorithm>
#include <array>
#include <vector>

#include "platform/base/little_endian.h"
#include "platform/compressed/zlib_functions.h"

namespace mirnovet {
namespace {

constexpr std::uint64_t kFixedHeader = 10;
constexpr std::uint64_t kTrailer = 8;
constexpr unsigned kDeflated = 8;
constexpr std::uint8_t kHeaderCrc = 2;
constexpr std::uint8_t kExtraField = 4;
constexpr std::uint8_t kName = 8;
constexpr std::uint8_t kComment = 16;
constexpr std::size_t kChunk = 64 * 1024;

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

// Where the deflate data of the member whose header is at `at` starts, its
// header's fields stepped over; nullopt when the header is no gzip
// member's or runs past `end`.
std::optional<std::uint64_t> DataStart(ByteSource& source, std::uint64_t at, std::uint64_t end) {
  std::array<std::uint8_t, kFixedHeader> header{};
  if (at + kFixedHeader > end || !source.ReadAt(at, header) || header[0] != 0x1F ||
      header[1] != 0x8B || header[2] != kDeflated) {
    return std::nullopt;
  }
  const std::uint8_t flags = header[3];
  std::optional<std::uint64_t> data = at + kFixedHeader;
  if ((flags & kExtraField) != 0) {
    std::array<std::uint8_t, 2> length{};
    if (*data + 2 > end || !source.ReadAt(*data, length)) return std::nullopt;
    data = *data + 2 + Little16(length, 0);
  }
  if ((flags & kName) != 0) data = PastText(source, *data, end);
  if (data && (flags & kComment) != 0) data = PastText(source, *data, end);
  if (data && (flags & kHeaderCrc) != 0) data = *data + 2;
  if (!data || *data > end) return std::nullopt;
  return data;
}

// Ends the inflater whatever way the member's decode leaves.
class RawInflater {
 public:
  explicit RawInflater(const ZlibFunctions& zlib) : zlib_(zlib) {
    ready_ = zlib_.InflateInit(&stream_, -MAX_WBITS) == Z_OK;
  }
  ~RawInflater() {
    if (ready_) zlib_.inflateEnd(&stream_);
  }
  RawInflater(const RawInflater&) = delete;
  RawInflater& operator=(const RawInflater&) = delete;
  bool Ready() const { return ready_; }
  z_stream& Stream() { return stream_; }

 private:
  const ZlibFunctions& zlib_;
  z_stream stream_{};
  bool ready_ = false;
};

// One member's deflate data from `data` inflated into `sink`, its bytes
// counted in `result`; the offset just past its trailer, checked.
struct MemberEnd {
  DecodeStatus status = DecodeStatus::kOk;
  std::uint64_t next = 0;
};

MemberEnd InflateMember(const ZlibFunctions& zlib, ByteSource& source, std::uint64_t data,
                        DecodedSink& sink, DecodeResult& result) {
  RawInflater inflater(zlib);
  if (!inflater.Ready()) return {DecodeStatus::kCorruptData};
  z_stream& stream = inflater.Stream();
  std::vector<std::uint8_t> in(kChunk);
  std::vector<std::uint8_t> out(kChunk);
  std::uint64_t at = data;
  std::uint64_t length = 0;
  std::uint32_t crc = 0;
  for (int code = Z_OK; code != Z_STREAM_END;) {
    if (stream.avail_in == 0) {
      const std::size_t count =
          static_cast<std::size_t>(std::min<std::uint64_t>(kChunk, source.Size() - at));
      if (count == 0 || !source.ReadAt(at, std::span(in).first(count))) {
        return {DecodeStatus::kDataEndsEarly};
      }
      at += count;
      stream.next_in = in.data();
      stream.avail_in = static_cast<uInt>(count);
    }
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    code = zlib.inflate(&stream, Z_NO_FLUSH);
    if (code != Z_OK && code != Z_STREAM_END && code != Z_BUF_ERROR) {
      return {DecodeStatus::kCorruptData};
    }
    const std::size_t produced = out.size() - stream.avail_out;
    crc = static_cast<std::uint32_t>(zlib.crc32(crc, out.data(), static_cast<uInt>(produced)));
    length += produced;
    result.decodedSize += produced;
    if (!sink.Write(std::span(out).first(produced))) return {DecodeStatus::kStopped};
  }
  result.computedCrc = crc;
  const std::uint64_t end = at - stream.avail_in;
  std::array<std::uint8_t, kTrailer> trailer{};
  if (end + kTrailer > source.Size() || !source.ReadAt(end, trailer)) {
    return {DecodeStatus::kDataEndsEarly};
  }
  if (Little32(trailer, 0) != crc) return {DecodeStatus::kCrcError};
  // The trailer keeps the length modulo 2^32.
  if (Little32(trailer, 4) != static_cast<std::uint32_t>(length)) {
    return {DecodeStatus::kLengthMismatch};
  }
  return {DecodeStatus::kOk, end + kTrailer};
}

}  // namespace

DecodeResult DecodeGzipFile(ByteSource& source, DecodedSink& sink) {
  const ZlibFunctions* zlib = Zlib();
  if (zlib == nullptr) return {DecodeStatus::kUnsupportedMethod};
  DecodeResult result;
  std::optional<std::uint64_t> data = DataStart(source, 0, source.Size());
  if (!data) return {DecodeStatus::kCorruptData};
  while (data) {
    const MemberEnd member = InflateMember(*zlib, source, *data, sink, result);
    if (member.status != DecodeStatus::kOk) {
      result.status = member.status;
      return result;
    }
    data = DataStart(source, member.next, source.Size());
  }
  return result;
}

bool StartsAsGzip(ByteSource& source) {
  std::array<std::uint8_t, 3> magic{};
  return source.Size() >= kFixedHeader + kTrailer && source.ReadAt(0, magic) && magic[0] == 0x1F &&
         magic[1] == 0x8B && magic[2] == kDeflated;
}

std::optional<DecodeRequest> GzipStreamRequest(ByteSource& source) {
  if (!StartsAsGzip(source)) return std::nullopt;
  const std::uint64_t end = source.Size() - kTrailer;
  std::array<std::uint8_t, kTrailer> trailer{};
  if (!source.ReadAt(end, trailer)) return std::nullopt;
  const std::optional<std::uint64_t> at = DataStart(source, 0, end);
  if (!at) return std::nullopt;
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
