// Header (12 bytes): 0 "TD" or "td" | 2 volume sequence | 3 check | 4 version
//   | 5 data rate | 6 drive type | 7 stepping (bit 7: a comment follows) |
//   8 DOS allocation flag | 9 sides | 10 CRC.
// Comment: CRC (2) | length (2) | date and time (6) | the text.
// Track: sectors (0xFF ends the image) | cylinder | head | CRC. Sector:
//   cylinder | head | number | size code (128 << n) | flags | CRC; unless
//   flags 0x30 say there is no data: length (2, with the encoding byte) |
//   encoding: 0 the bytes, 1 a count (2) and a pair of bytes repeated,
//   2 runs: 0 and a length and that many bytes, or n, a count and 2n bytes
//   repeated.
#include "platform/sector_files/td0_image.h"

#include <algorithm>
#include <array>
#include <vector>

#include "platform/base/little_endian.h"
#include "platform/sector_files/floppy_tracks.h"
#include "platform/sector_files/lzhuf.h"

namespace mirnovet {
namespace {

constexpr std::size_t kHeader = 12;
constexpr std::uint64_t kMaxFile = 16 * 1024 * 1024;
constexpr std::size_t kMaxUnpacked = 32 * 1024 * 1024;
constexpr std::uint8_t kNoData = 0x30;
constexpr std::uint8_t kDataError = 0x02;
constexpr std::uint8_t kEndOfImage = 0xFF;

bool DecodeSector(std::span<const std::uint8_t> data, std::uint32_t size,
                  std::vector<std::uint8_t>& sector) {
  if (data.empty()) return false;
  const std::uint8_t encoding = data[0];
  data = data.subspan(1);
  sector.clear();
  if (encoding == 0) {
    sector.assign(data.begin(), data.end());
    return sector.size() == size;
  }
  if (encoding == 1) {
    if (data.size() < 4) return false;
    const std::size_t count = Little16(data, 0);
    for (std::size_t i = 0; i < count && sector.size() < size; ++i) {
      sector.push_back(data[2]);
      sector.push_back(data[3]);
    }
    return sector.size() == size;
  }
  if (encoding != 2) return false;
  std::size_t at = 0;
  while (sector.size() < size) {
    if (data.size() - at < 2) return false;
    const std::size_t type = data[at];
    const std::size_t count = data[at + 1];
    at += 2;
    if (type == 0) {
      if (data.size() - at < count) return false;
      sector.insert(sector.end(), data.begin() + static_cast<std::ptrdiff_t>(at),
                    data.begin() + static_cast<std::ptrdiff_t>(at + count));
      at += count;
      continue;
    }
    const std::size_t length = 2 * type;
    if (data.size() - at < length) return false;
    for (std::size_t i = 0; i < count && sector.size() < size; ++i) {
      sector.insert(sector.end(), data.begin() + static_cast<std::ptrdiff_t>(at),
                    data.begin() + static_cast<std::ptrdiff_t>(at + length));
    }
    at += length;
  }
  sector.resize(std::min<std::size_t>(sector.size(), size));
  return true;
}

}  // namespace

Unwrapped ProbeTd0(ImageFile& image) {
  ByteSource& file = *image.bytes;
  std::array<std::uint8_t, kHeader> header{};
  if (file.Size() < kHeader || !file.ReadAt(0, header)) return {};
  const bool packed = header[0] == 't' && header[1] == 'd';
  if (!packed && !(header[0] == 'T' && header[1] == 'D')) return {};
  // Versions 1.0 to 2.1 wrote the images; sides are 1 or 2.
  if (header[4] < 10 || header[4] > 21 || header[9] < 1 || header[9] > 2) return {};
  const std::string damaged = "not a disk image: a damaged Teledisk file";
  if (file.Size() > kMaxFile) return Unwrapped::Failed(damaged);
  if (packed && header[4] < 20) {
    return Unwrapped::Failed(
        "not a disk image: a Teledisk file of the old advanced compression (before 2.0)");
  }
  std::vector<std::uint8_t> rest(static_cast<std::size_t>(file.Size() - kHeader));
  if (!file.ReadAt(kHeader, rest)) {
    return Unwrapped::Failed("not a disk image: a Teledisk file that cannot be read");
  }
  if (packed) rest = UnpackLzhuf(rest, kMaxUnpacked);
  std::size_t at = 0;
  const auto take = [&](std::size_t count, std::span<const std::uint8_t>& taken) {
    if (rest.size() - at < count) return false;
    taken = std::span(rest).subspan(at, count);
    at += count;
    return true;
  };
  std::span<const std::uint8_t> part;
  if ((header[7] & 0x80) != 0) {
    if (!take(10, part)) return Unwrapped::Failed(damaged);
    const std::size_t length = Little16(part, 2);
    if (!take(length, part)) return Unwrapped::Failed(damaged);
  }
  FloppyTracks tracks;
  std::vector<std::uint8_t> sector;
  while (true) {
    if (!take(1, part)) return Unwrapped::Failed(damaged);
    const std::size_t count = part[0];
    if (count == kEndOfImage) break;
    if (!take(3, part)) return Unwrapped::Failed(damaged);
    const std::uint32_t cylinder = part[0];
    const std::uint32_t head = part[1] & 1;
    for (std::size_t i = 0; i < count; ++i) {
      if (!take(6, part)) return Unwrapped::Failed(damaged);
      const std::uint32_t number = part[2];
      const std::uint8_t sizeCode = part[3];
      const std::uint8_t flags = part[4];
      const std::uint32_t size = sizeCode <= 6 ? 128u << sizeCode : 0;
      if ((flags & kNoData) != 0 || size == 0) {
        if (size != 0) tracks.Add(cylinder, head, number, {}, size, false);
        continue;
      }
      if (!take(2, part)) return Unwrapped::Failed(damaged);
      const std::size_t length = Little16(part, 0);
      if (!take(length, part)) return Unwrapped::Failed(damaged);
      const bool decoded = DecodeSector(part, size, sector);
      tracks.Add(cylinder, head, number, sector, size, decoded && (flags & kDataError) == 0);
    }
  }
  std::string problem;
  std::unique_ptr<ByteSource> disk = tracks.Build(problem);
  if (!disk) return Unwrapped::Failed("not a disk image: " + problem);
  return Unwrapped::Disk(std::move(disk));
}

}  // namespace mirnovet
