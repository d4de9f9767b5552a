// "IMD v.vv: date time", a comment, 0x1A; then per track: mode | cylinder |
//   head (bit 7: a cylinder map follows, bit 6: a head map) | sectors |
//   size code (128 << n; 0xFF: a table of 2-byte sizes follows the maps) |
//   the sector numbers | the maps | per sector a record type and its data:
//   0 none, 1 data, 2 one byte repeated, 3-4 the same deleted, 5-8 the same
//   read with a data error.
#include "platform/sector_files/imd_image.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "platform/base/little_endian.h"
#include "platform/sector_files/floppy_tracks.h"

namespace mirnovet {
namespace {

constexpr std::uint64_t kMaxFile = 16 * 1024 * 1024;
constexpr std::uint32_t kMaxSectorSize = 8192;

// A cursor over the file's bytes that says when it runs out.
class Cursor {
 public:
  explicit Cursor(const std::vector<std::uint8_t>& bytes) : bytes_(bytes) {}
  bool AtEnd() const { return at_ == bytes_.size(); }
  bool Take(std::size_t count, std::span<const std::uint8_t>& taken) {
    if (bytes_.size() - at_ < count) return false;
    taken = std::span(bytes_).subspan(at_, count);
    at_ += count;
    return true;
  }
  bool Byte(std::uint8_t& value) {
    std::span<const std::uint8_t> one;
    if (!Take(1, one)) return false;
    value = one[0];
    return true;
  }
  void Seek(std::size_t at) { at_ = at; }

 private:
  const std::vector<std::uint8_t>& bytes_;
  std::size_t at_ = 0;
};

}  // namespace

Unwrapped ProbeImd(ImageFile& image) {
  ByteSource& file = *image.bytes;
  std::array<std::uint8_t, 4> magic{};
  if (file.Size() < 4 || !file.ReadAt(0, magic) || std::memcmp(magic.data(), "IMD ", 4) != 0) {
    return {};
  }
  const std::string damaged = "not a disk image: a damaged ImageDisk file";
  if (file.Size() > kMaxFile) return Unwrapped::Failed(damaged);
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(file.Size()));
  if (!file.ReadAt(0, bytes))
    return Unwrapped::Failed("not a disk image: an ImageDisk file that cannot be read");
  const auto eof = std::find(bytes.begin(), bytes.end(), std::uint8_t{0x1A});
  if (eof == bytes.end()) return Unwrapped::Failed(damaged);
  Cursor cursor(bytes);
  cursor.Seek(static_cast<std::size_t>(eof - bytes.begin()) + 1);
  FloppyTracks tracks;
  while (!cursor.AtEnd()) {
    std::span<const std::uint8_t> head;
    if (!cursor.Take(5, head)) return Unwrapped::Failed(damaged);
    const std::uint32_t cylinder = head[1];
    const std::uint32_t side = head[2] & 0x0F;
    const std::size_t count = head[3];
    const std::uint8_t sizeCode = head[4];
    std::span<const std::uint8_t> numbers;
    std::span<const std::uint8_t> cylinders;
    std::span<const std::uint8_t> heads;
    std::span<const std::uint8_t> sizes;
    if (!cursor.Take(count, numbers) || ((head[2] & 0x80) && !cursor.Take(count, cylinders)) ||
        ((head[2] & 0x40) && !cursor.Take(count, heads)) ||
        (sizeCode == 0xFF && !cursor.Take(count * 2, sizes)) ||
        (sizeCode > 6 && sizeCode != 0xFF)) {
      return Unwrapped::Failed(damaged);
    }
    for (std::size_t i = 0; i < count; ++i) {
      const std::uint32_t size = sizeCode == 0xFF ? Little16(sizes, i * 2) : 128u << sizeCode;
      if (size == 0 || size > kMaxSectorSize) return Unwrapped::Failed(damaged);
      std::uint8_t type = 0;
      if (!cursor.Byte(type) || type > 8) return Unwrapped::Failed(damaged);
      // Laid out by where the track lies; the maps only tell of sectors
      // whose address fields were written otherwise.
      const std::uint32_t c = cylinder;
      const std::uint32_t h = side;
      const bool readable = type >= 1 && type <= 4;
      if (type == 0) {
        tracks.Add(c, h, numbers[i], {}, size, false);
        continue;
      }
      std::vector<std::uint8_t> sector;
      std::span<const std::uint8_t> data;
      if (type % 2 == 0) {  // one byte repeated
        std::uint8_t fill = 0;
        if (!cursor.Byte(fill)) return Unwrapped::Failed(damaged);
        sector.assign(size, fill);
        data = sector;
      } else if (!cursor.Take(size, data)) {
        return Unwrapped::Failed(damaged);
      }
      tracks.Add(c, h, numbers[i], data, size, readable);
    }
  }
  std::string problem;
  std::unique_ptr<ByteSource> disk = tracks.Build(problem);
  if (!disk) return Unwrapped::Failed("not a disk image: " + problem);
  return Unwrapped::Disk(std::move(disk));
}

}  // namespace mirnovet
