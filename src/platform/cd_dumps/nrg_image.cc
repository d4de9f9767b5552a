// Footer: the last 12 bytes "NER5" and the first chunk's offset (8 bytes,
// big-endian), or in old images the last 8 bytes "NERO" and a 4-byte
// offset. Chunks: an identifier (4), the size of what follows (4, big-endian).
//   DAOX (DAOI with 4-byte offsets): 22 bytes of disc header, then per
//     track 12 ISRC | 12 sector size (2) | 14 mode (1) | 18 index 0 |
//     index 1 | end (8 bytes each; DAOI 4).
//   ETN2 (ETNF with 4-byte fields): per track offset (8) | length (8) |
//     mode (4) | start sector (4) | 4 more (ETNF: 5 fields of 4).
//   END! ends the chunks.
// The mode numbers are Nero's own; the sector size is what reading needs,
// and raw sectors are checked by their own headers.
#include "platform/cd_dumps/nrg_image.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

#include "platform/base/big_endian.h"
#include "platform/cd_dumps/raw_cd.h"

namespace mirnovet {
namespace {

constexpr std::uint64_t kMaxChunks = 256;
constexpr std::uint64_t kMaxChunkSize = 1024 * 1024;

struct NrgTrack {
  std::uint64_t start = 0;
  std::uint32_t sectorSize = 0;
};

std::string_view Id(std::span<const std::uint8_t> bytes, std::size_t at) {
  return {reinterpret_cast<const char*>(bytes.data()) + at, 4};
}

// Nero's sector sizes for the track modes of TAO chunks.
std::uint32_t TaoSectorSize(std::uint32_t mode) {
  switch (mode) {
    case 0:
      return 2048;  // mode 1
    case 2:
      return 2048;  // mode 2 form 1
    case 3:
      return 2336;
    case 6:
      return 2352;
    default:
      return 0;  // audio and the rest
  }
}

std::optional<NrgTrack> FirstDataTrack(std::string_view id, std::span<const std::uint8_t> data) {
  if (id == "DAOX" || id == "DAOI") {
    const std::size_t field = id == "DAOX" ? 8 : 4;
    const std::size_t record = 18 + 3 * field;
    for (std::size_t at = 22; at + record <= data.size(); at += record) {
      NrgTrack track;
      track.sectorSize = Big16(data, at + 12);
      track.start = field == 8 ? Big64(data, at + 18 + field) : Big32(data, at + 18 + field);
      const std::uint8_t mode = data[at + 14];
      if (mode == 7 || track.sectorSize == 0) continue;  // audio
      return track;
    }
  }
  if (id == "ETN2" || id == "ETNF") {
    const bool wide = id == "ETN2";
    const std::size_t record = wide ? 32 : 20;
    for (std::size_t at = 0; at + record <= data.size(); at += record) {
      NrgTrack track;
      track.start = wide ? Big64(data, at) : Big32(data, at);
      track.sectorSize = TaoSectorSize(Big32(data, at + (wide ? 16 : 8)));
      if (track.sectorSize != 0) return track;
    }
  }
  return std::nullopt;
}

}  // namespace

Unwrapped ProbeNrg(ImageFile& image) {
  std::unique_ptr<ByteSource>& file = image.bytes;
  const std::uint64_t size = file->Size();
  if (size < 12) return {};
  std::array<std::uint8_t, 12> footer{};
  if (!file->ReadAt(size - 12, footer)) return {};
  std::uint64_t chunk = 0;
  if (Id(footer, 0) == "NER5") {
    chunk = Big64(footer, 4);
  } else if (Id(footer, 4) == "NERO") {
    chunk = Big32(footer, 8);
  } else {
    return {};
  }
  const std::uint64_t firstChunk = chunk;
  std::optional<NrgTrack> track;
  for (std::uint64_t i = 0; i < kMaxChunks && !track; ++i) {
    std::array<std::uint8_t, 8> head{};
    if (chunk > size || size - chunk < head.size() || !file->ReadAt(chunk, head)) break;
    const std::string_view id = Id(head, 0);
    if (id == "END!") break;
    const std::uint64_t length = Big32(head, 4);
    if (length > kMaxChunkSize || length > size - chunk - head.size()) break;
    std::vector<std::uint8_t> data(static_cast<std::size_t>(length));
    if (!file->ReadAt(chunk + head.size(), data)) break;
    track = FirstDataTrack(id, data);
    chunk += head.size() + length;
  }
  if (!track) return Unwrapped::Failed("not a disk image: a Nero image holding no data track");
  std::string problem;
  std::optional<RawCdLayout> layout;
  switch (track->sectorSize) {
    case 2048:
      layout = LayoutOfMode(*file, "MODE1/2048", track->start, problem);
      break;
    case 2336:
      layout = LayoutOfMode(*file, "MODE2/2336", track->start, problem);
      break;
    case 2352:
    case 2448:
      layout = DetectRawCd(*file, track->start, problem);
      break;
    default:
      problem = "a Nero image with sectors of " + std::to_string(track->sectorSize) + " bytes";
  }
  if (!layout)
    return Unwrapped::Failed(problem.empty() ? "a Nero image that cannot be read" : problem);
  // The chunks and footer after the track are no sectors of it.
  const std::uint64_t end = std::min(firstChunk, size - 12);
  if (layout->start < end) {
    layout->sectorCount = std::min(layout->sectorCount, (end - layout->start) / layout->sectorSize);
  }
  return OpenRawCd(file, *layout);
}

}  // namespace mirnovet
