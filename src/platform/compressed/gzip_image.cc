// The unpacked size is the trailer's (the last four bytes, the length of
// the last member modulo 2^32), so that a floppy is known as one without
// unpacking it; only where another member may follow in the packed bytes
// is the whole inflated once, keeping nothing, to count it. The first
// bytes are unpacked at once, so that what is no gzip stream at all, or
// one cut short, is refused here rather than at its first read.
#include "platform/compressed/gzip_image.h"

#include <array>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/base/little_endian.h"
#include "platform/compressed/inflated_source.h"
#include "platform/compressed/unpacked_bytes.h"

namespace mirnovet {
namespace {

constexpr std::size_t kChunk = 64 * 1024;
// What is unpacked before the image's kind is told.
constexpr std::uint64_t kFirstBytes = 64 * 1024;

// Whether the bytes start as a gzip member does (1F 8B, method 8).
bool LooksLikeGzip(ByteSource& source) {
  std::array<std::uint8_t, 3> magic{};
  return source.Size() >= 18 && source.ReadAt(0, magic) && magic[0] == 0x1F && magic[1] == 0x8B &&
         magic[2] == 8;
}

// Whether ten bytes are a gzip member's header as gzip writes one: 1F 8B,
// method 8, no reserved flag, extra flags 0, 2 or 4, a known system.
bool MemberHeaderAt(const std::uint8_t* bytes) {
  return bytes[0] == 0x1F && bytes[1] == 0x8B && bytes[2] == 8 && (bytes[3] & 0xE0) == 0 &&
         (bytes[8] == 0 || bytes[8] == 2 || bytes[8] == 4) && (bytes[9] <= 13 || bytes[9] == 255);
}

// Whether a second gzip member's header may start anywhere after the first
// byte; nullopt when the bytes cannot be read. Inside deflated data such
// bytes come by chance about once in 200 GB: then the file is only counted
// rather than trusted.
std::optional<bool> MayHoldMoreMembers(ByteSource& source) {
  constexpr std::size_t kHeader = 10;
  const auto chunk = std::make_unique_for_overwrite<std::uint8_t[]>(kChunk + kHeader);
  for (std::uint64_t at = 1; at + kHeader <= source.Size(); at += kChunk) {
    const std::size_t count =
        static_cast<std::size_t>(std::min<std::uint64_t>(kChunk + kHeader, source.Size() - at));
    if (!source.ReadAt(at, std::span(chunk.get(), count))) return std::nullopt;
    const std::uint8_t* const end = chunk.get() + count - kHeader + 1;
    for (const std::uint8_t* p = chunk.get(); p < end; ++p) {
      p = static_cast<const std::uint8_t*>(std::memchr(p, 0x1F, static_cast<std::size_t>(end - p)));
      if (p == nullptr) break;
      if (MemberHeaderAt(p)) return true;
    }
  }
  return false;
}

Unwrapped Refused(InflateFault fault) {
  return Unwrapped::Failed(DescribeInflateFault(fault, Framing::kGzip));
}

}  // namespace

Unwrapped ProbeGzip(ImageFile& file) {
  if (!LooksLikeGzip(*file.bytes)) return {};
  PackedStream stream{std::shared_ptr<ByteSource>(std::move(file.bytes)), 0, 0, Framing::kGzip,
                      std::nullopt};
  ByteSource& packed = *stream.packed;
  stream.length = packed.Size();
  std::array<std::uint8_t, 4> trailer{};
  const std::optional<bool> more = MayHoldMoreMembers(packed);
  if (!more || !packed.ReadAt(packed.Size() - 4, trailer)) {
    return Refused(InflateFault::kUnreadable);
  }
  std::uint64_t size = Little32(trailer, 0);
  if (*more) {
    InflateFault fault = InflateFault::kNone;
    const std::optional<std::uint64_t> counted = CountInflated(stream, fault);
    if (!counted) return Refused(fault);
    size = *counted;
  }
  auto disk = std::make_unique<InflatedSource>(std::move(stream), size);
  if (!disk->Reach(kFirstBytes)) return Refused(disk->Fault());
  disk->ReachAhead();
  return Unwrapped::Disk(std::move(disk));
}

}  // namespace mirnovet
