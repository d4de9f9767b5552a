// A FAT volume read by hand, with DOS's view of each entry read from the
// entry's own 32 bytes in its directory's sectors.
#include "platform/fat/fat_image.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <unordered_set>
#include <vector>

namespace mirnovet {
namespace {

constexpr std::string_view kUnreadableDirectory = "directory cannot be read";
constexpr std::string_view kBrokenChain = "directory's cluster chain is broken";
constexpr std::string_view kTooManyEntries = "directory of more entries than FAT allows";
constexpr std::string_view kListedElsewhere = "directory's clusters are another directory's";
constexpr std::size_t kEntrySize = 32;
// A FAT directory holds at most 65,536 entries; a chain that claims more is
// damage.
constexpr std::size_t kMaxEntries = 65536;
// The root has no entry of its own: it is given the number before the
// first entry's.
constexpr std::uint64_t kRootNode = 2;
// A boot sector of more FATs than this is taken for damage: formatters made
// one or two.
constexpr std::uint32_t kMaxFats = 8;

DiskImageKind KindOf(FatWidth width) {
  if (width == FatWidth::k32) return DiskImageKind::kFat32;
  if (width == FatWidth::k16) return DiskImageKind::kFat16;
  return DiskImageKind::kFat12;
}

// A label entry's 11 bytes, read as one field (the blanks between the
// name and extension parts count); nullopt when blank.
std::optional<std::string> LabelText(const FatDirEntry& stored) {
  std::string label = stored.base;
  label.resize(8, ' ');
  label += stored.ext;
  label.erase(label.find_last_not_of(' ') + 1);
  if (label.empty()) return std::nullopt;
  return label;
}

// Whether DOS opened a file of this name part: no control character and
// none of the characters its names never held.
bool DosOpens(std::string_view part) {
  constexpr std::string_view kRefused = "\"*+,./:;<=>?[\\]|";
  for (const char c : part) {
    if (static_cast<unsigned char>(c) < 0x20 || kRefused.find(c) != std::string_view::npos) {
      return false;
    }
  }
  return true;
}

// A file's clusters, followed along its chain as reads ask for them: a read
// succeeds up to where the chain ends early, leaves the volume, runs into
// a free or bad cluster or comes back on itself, and fails past it, so that
// what lies before damage reads as it did on DOS.
class FatFile : public ByteSource {
 public:
  FatFile(ByteSource& image, ByteSource& fat, const FatGeometry& geometry,
          std::uint64_t volumeOffset, std::uint32_t firstCluster, std::uint64_t size)
      : image_(image),
        fat_(fat),
        geometry_(geometry),
        volumeOffset_(volumeOffset),
        clusterBytes_(geometry.ClusterBytes()),
        size_(size) {
    if (size_ > 0 && IsDataCluster(firstCluster)) {
      chain_.push_back(firstCluster);
      seen_.insert(firstCluster);
    } else {
      broken_ = size_ > 0;
    }
  }

  std::uint64_t Size() const override { return size_; }
  bool ReadAt(std::uint64_t offset, std::span<std::uint8_t> buffer) override {
    if (offset > size_ || buffer.size() > size_ - offset) return false;
    std::size_t done = 0;
    while (done < buffer.size()) {
      const std::uint64_t index = (offset + done) / clusterBytes_;
      const std::uint64_t within = (offset + done) % clusterBytes_;
      if (!Reach(index)) return false;
      // Clusters that follow one another on the disk are read at once.
      std::uint64_t run = 1;
      const std::uint64_t wanted =
          (within + (buffer.size() - done) + clusterBytes_ - 1) / clusterBytes_;
      while (run < wanted && Reach(index + run) && chain_[index + run] == chain_[index] + run)
        ++run;
      const std::size_t count = static_cast<std::size_t>(
          std::min<std::uint64_t>(run * clusterBytes_ - within, buffer.size() - done));
      const std::uint64_t at = volumeOffset_ +
                               (geometry_.firstClusterSector +
                                std::uint64_t{chain_[index] - 2} * geometry_.sectorsPerCluster) *
                                   geometry_.bytesPerSector +
                               within;
      if (at > image_.Size() || count > image_.Size() - at ||
          !image_.ReadAt(at, buffer.subspan(done, count))) {
        return false;
      }
      done += count;
    }
    return true;
  }

 private:
  bool IsDataCluster(std::uint32_t cluster) const {
    return cluster >= 2 && cluster <= std::uint64_t{geometry_.clusterCount} + 1;
  }
  // Follows the chain until it holds cluster `index` of the file.
  bool Reach(std::uint64_t index) {
    while (chain_.size() <= index && !broken_) {
      const std::optional<std::uint32_t> next =
          NextCluster(fat_, volumeOffset_, geometry_, chain_.back());
      if (!next || !IsDataCluster(*next) || !seen_.insert(*next).second) {
        broken_ = true;
        break;
      }
      chain_.push_back(*next);
    }
    return index < chain_.size();
  }

  ByteSource& image_;
  ByteSource& fat_;
  const FatGeometry& geometry_;
  std::uint64_t volumeOffset_;
  std::uint64_t clusterBytes_;
  std::uint64_t size_;
  std::vector<std::uint32_t> chain_;
  std::unordered_set<std::uint32_t> seen_;
  bool broken_ = false;
};

}  // namespace

std::unique_ptr<FatImage> FatImage::Open(std::unique_ptr<ByteSource>& source,
                                         std::uint64_t volumeOffset) {
  std::array<std::uint8_t, 512> bootSector{};
  if (source->Size() < volumeOffset + bootSector.size() ||
      !source->ReadAt(volumeOffset, bootSector)) {
    return nullptr;
  }
  const std::optional<FatGeometry> geometry = ParseFatBootSector(bootSector);
  if (!geometry || geometry->fatCount > kMaxFats) return nullptr;
  std::unique_ptr<FatImage> image(new FatImage(std::move(source), *geometry, volumeOffset));
  // The label entry is found while the root is read.
  image->ListDirectory(image->Root());
  if (!image->label_) image->label_ = geometry->bootLabel;
  return image;
}

FatImage::FatImage(std::unique_ptr<ByteSource> source, const FatGeometry& geometry,
                   std::uint64_t volumeOffset)
    : source_(std::move(source)),
      geometry_(geometry),
      volumeOffset_(volumeOffset),
      kind_(KindOf(geometry.width)),
      fatWindow_(*source_) {}

FatImage::~FatImage() = default;

std::uint64_t FatImage::BytesFree() {
  if (!bytesFree_) {
    bytesFree_ = CountFreeClusters(*source_, volumeOffset_, geometry_) * geometry_.ClusterBytes();
  }
  return *bytesFree_;
}

ImageEntry FatImage::Root() const {
  ImageEntry root;
  root.isDirectory = true;
  root.attributes = kAttributeDirectory;
  root.node = kRootNode;
  root.firstCluster = geometry_.rootCluster;
  return root;
}

ImageListing FatImage::ReadListing(const ImageEntry& directory) {
  ImageListing listing;
  const std::optional<DirectorySectors> sectors = SectorsOf(directory);
  if (!sectors) {
    listing.problem = kUnreadableDirectory;
    return listing;
  }
  if (directory.node != kRootNode || geometry_.width == FatWidth::k32) {
    const auto [first, fresh] = listedFrom_.emplace(directory.firstCluster, directory.node);
    if (!fresh && first->second != directory.node) {
      listing.problem = kListedElsewhere;
      return listing;
    }
  }
  // What lies before a break in the chain is listed all the same.
  if (sectors->end == ChainEnd::kBroken) listing.problem = kBrokenChain;
  const bool isRoot = directory.node == kRootNode;
  const std::uint32_t sectorSize = geometry_.bytesPerSector;
  const std::uint64_t perSector = sectorSize / kEntrySize;
  std::vector<std::uint8_t> bytes(sectorSize);
  for (const std::uint64_t sector : sectors->sectors) {
    const std::uint64_t at = volumeOffset_ + sector * sectorSize;
    if (sector < geometry_.firstDataSector || at > source_->Size() ||
        source_->Size() - at < sectorSize || !source_->ReadAt(at, bytes)) {
      listing.problem = kUnreadableDirectory;
      return listing;
    }
    for (std::uint64_t i = 0; i < perSector; ++i) {
      const std::span<const std::uint8_t, kEntrySize> raw =
          std::span(bytes).subspan(i * kEntrySize).first<kEntrySize>();
      if (raw[0] == 0x00) return listing;  // DOS reads no further
      const FatDirEntry stored = DecodeFatDirEntry(raw);
      if (stored.unused || stored.longName) continue;
      if (stored.volumeLabel) {
        if (isRoot && !label_) label_ = LabelText(stored);
        continue;
      }
      if (stored.base.empty() || stored.base == "." || stored.base == "..") continue;
      if (listing.entries.size() == kMaxEntries) {
        listing.problem = kTooManyEntries;
        return listing;
      }
      ImageEntry entry;
      entry.shortBase = stored.base;
      entry.shortExt = stored.ext;
      entry.isDirectory = (stored.attributes & kAttributeDirectory) != 0;
      entry.attributes = stored.attributes;
      entry.size = entry.isDirectory ? 0 : stored.size;
      entry.dosDate = stored.date;
      entry.dosTime = stored.time;
      entry.node = FatEntryAddress(geometry_, sector, i);
      // The high half is FAT32's; before it, those bytes were reserved.
      entry.firstCluster =
          geometry_.width == FatWidth::k32 ? stored.firstCluster : stored.firstCluster & 0xFFFF;
      listing.entries.push_back(std::move(entry));
    }
  }
  // A chain that runs on past what a directory can hold, with no end entry
  // in it.
  if (sectors->end == ChainEnd::kTooLong) listing.problem = kTooManyEntries;
  return listing;
}

std::optional<DirectorySectors> FatImage::SectorsOf(const ImageEntry& directory) {
  if (directory.node == kRootNode && geometry_.width != FatWidth::k32) {
    return FixedRootSectors(geometry_);
  }
  const std::size_t maxSectors = kMaxEntries * kEntrySize / geometry_.bytesPerSector;
  return ChainSectors(fatWindow_, volumeOffset_, geometry_, directory.firstCluster, maxSectors);
}

std::unique_ptr<ByteSource> FatImage::OpenFile(const ImageEntry& file) {
  if (file.isDirectory || !DosOpens(file.shortBase) || !DosOpens(file.shortExt)) return nullptr;
  return std::make_unique<FatFile>(*source_, fatWindow_, geometry_, volumeOffset_,
                                   file.firstCluster, file.size);
}

}  // namespace mirnovet
