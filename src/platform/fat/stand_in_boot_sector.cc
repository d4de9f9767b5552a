// The media bytes of DOS 1.x's single- and double-sided 5.25" disks: FE
// 160K (8 sectors a track, one side), FC 180K (9, one), FF 320K (8, two),
// FD 360K (9, two); 512-byte sectors, one reserved, two FATs.
#include "platform/fat/stand_in_boot_sector.h"

#include <algorithm>
#include <array>

#include "platform/fat/fat_layout.h"

namespace mirnovet {
namespace {

constexpr std::size_t kSector = 512;

struct Dos1Geometry {
  std::uint8_t media;
  std::uint8_t sectorsPerCluster;
  std::uint16_t rootEntries;
  std::uint16_t totalSectors;
  std::uint8_t sectorsPerFat;
  std::uint8_t sectorsPerTrack;
  std::uint8_t heads;
};

constexpr std::array<Dos1Geometry, 4> kDos1 = {{{0xFE, 1, 64, 320, 1, 8, 1},
                                                {0xFC, 1, 64, 360, 2, 9, 1},
                                                {0xFF, 2, 112, 640, 1, 8, 2},
                                                {0xFD, 2, 112, 720, 2, 9, 2}}};

void Put16(std::array<std::uint8_t, kSector>& sector, std::size_t at, std::uint16_t value) {
  sector[at] = static_cast<std::uint8_t>(value);
  sector[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

// The source with its first sector replaced.
class PatchedSource : public ByteSource {
 public:
  PatchedSource(std::unique_ptr<ByteSource> source, const std::array<std::uint8_t, kSector>& first)
      : source_(std::move(source)), first_(first) {}
  std::uint64_t Size() const override { return source_->Size(); }
  bool ReadAt(std::uint64_t offset, std::span<std::uint8_t> buffer) override {
    if (offset > Size() || buffer.size() > Size() - offset) return false;
    std::size_t done = 0;
    if (offset < kSector) {
      done = std::min<std::size_t>(buffer.size(), kSector - static_cast<std::size_t>(offset));
      std::copy_n(first_.begin() + static_cast<std::ptrdiff_t>(offset), done, buffer.begin());
    }
    return done == buffer.size() || source_->ReadAt(offset + done, buffer.subspan(done));
  }

 private:
  std::unique_ptr<ByteSource> source_;
  std::array<std::uint8_t, kSector> first_;
};

// Whether the disk is of the size of `geometry`, a few sectors more or
// less, as dumps of worn disks come; or cut shorter, but holding the FATs
// and the root, and its second FAT starting as the first does (a cut dump
// says less by its size, so the FAT must say more).
bool OfThatSize(ByteSource& source, const Dos1Geometry& geometry) {
  const std::uint64_t bytes = std::uint64_t{geometry.totalSectors} * kSector;
  if (source.Size() > bytes + 8 * kSector) return false;
  if (source.Size() + 8 * kSector >= bytes) return true;
  const std::uint64_t rootSectors = geometry.rootEntries * 32u / kSector;
  const std::uint64_t systemArea = (1 + 2u * geometry.sectorsPerFat + rootSectors) * kSector;
  std::array<std::uint8_t, 3> second{};
  return source.Size() >= systemArea &&
         source.ReadAt((1 + std::uint64_t{geometry.sectorsPerFat}) * kSector, second) &&
         second == std::array<std::uint8_t, 3>{geometry.media, 0xFF, 0xFF};
}

std::optional<std::array<std::uint8_t, kSector>> StandIn(ByteSource& source) {
  std::array<std::uint8_t, 2 * kSector> start{};
  if (source.Size() < start.size() || !source.ReadAt(0, start)) return std::nullopt;
  std::array<std::uint8_t, kSector> sector{};
  std::copy_n(start.begin(), kSector, sector.begin());
  if (ParseFatBootSector(sector)) return std::nullopt;
  const bool signed55AA = sector[510] == 0x55 && sector[511] == 0xAA;
  // A BPB after a jump, only the signature missing.
  if (!signed55AA && (sector[0] == 0xEB || sector[0] == 0xE9)) {
    sector[510] = 0x55;
    sector[511] = 0xAA;
    if (ParseFatBootSector(sector)) return sector;
    std::copy_n(start.begin(), kSector, sector.begin());
  }
  // No BPB: the FAT's first entry holds the media byte and two FF bytes.
  const std::uint8_t media = start[kSector];
  if (start[kSector + 1] != 0xFF || start[kSector + 2] != 0xFF) return std::nullopt;
  const auto geometry = std::find_if(kDos1.begin(), kDos1.end(),
                                     [&](const Dos1Geometry& g) { return g.media == media; });
  if (geometry == kDos1.end()) return std::nullopt;
  if (!OfThatSize(source, *geometry)) return std::nullopt;
  std::array<std::uint8_t, kSector> made{};
  made[0] = 0xEB;
  made[1] = 0x3C;
  made[2] = 0x90;
  std::copy_n("DOS 1.X ", 8, made.begin() + 3);
  Put16(made, 11, kSector);
  made[13] = geometry->sectorsPerCluster;
  Put16(made, 14, 1);
  made[16] = 2;
  Put16(made, 17, geometry->rootEntries);
  Put16(made, 19, geometry->totalSectors);
  made[21] = geometry->media;
  Put16(made, 22, geometry->sectorsPerFat);
  Put16(made, 24, geometry->sectorsPerTrack);
  Put16(made, 26, geometry->heads);
  made[510] = 0x55;
  made[511] = 0xAA;
  if (!ParseFatBootSector(made)) return std::nullopt;
  return made;
}

}  // namespace

std::unique_ptr<ByteSource> WithStandInBootSector(std::unique_ptr<ByteSource>& source) {
  const std::optional<std::array<std::uint8_t, kSector>> sector = StandIn(*source);
  if (!sector) return nullptr;
  return std::make_unique<PatchedSource>(std::move(source), *sector);
}

}  // namespace mirnovet
