// The unpacked size is the trailer's (the last four bytes, the length of
// the last member modulo 2^32), so that a floppy is known as one without
// unpacking it; only where another member may follow in the packed bytes
// is the whole inflated once, keeping nothing, to count it. The first
// bytes are unpacked at once, so that what is no gzip stream at all, or
// one cut short, is refused here rather than at its first read.
#include "platform/compressed/gzip_image.h"

#include <array>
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

// Whether a second gzip member's header (1F 8B 08, its reserved flag bits
// clear) may start anywhere after the first byte; nullopt when the bytes
// cannot be read. Inside deflated data such bytes come by chance about
// once in 128 MiB: then the file is only counted rather than trusted.
std::optional<bool> MayHoldMoreMembers(ByteSource& source) {
  const auto chunk = std::make_unique_for_overwrite<std::uint8_t[]>(kChunk + 3);
  for (std::uint64_t at = 1; at + 4 <= source.Size(); at += kChunk) {
    const std::size_t count =
        static_cast<std::size_t>(std::min<std::uint64_t>(kChunk + 3, source.Size() - at));
    if (!source.ReadAt(at, std::span(chunk.get(), count))) return std::nullopt;
    for (std::size_t i = 0; i + 4 <= count; ++i) {
      if (chunk[i] == 0x1F && chunk[i + 1] == 0x8B && chunk[i + 2] == 8 &&
          (chunk[i + 3] & 0xE0) == 0) {
        return true;
      }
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
  return Unwrapped::Disk(std::move(disk));
}

}  // namespace mirnovet
