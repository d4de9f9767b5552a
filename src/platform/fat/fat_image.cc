// A FAT volume through the file system library, with DOS's view of each
// entry read from the entry's own 32 bytes in its directory's sectors.
#include "platform/fat/fat_image.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace mirnovet {
namespace {

constexpr std::string_view kUnreadableDirectory = "directory cannot be read";
constexpr std::string_view kBrokenChain = "directory's cluster chain is broken";
constexpr std::string_view kTooManyEntries = "directory of more entries than FAT allows";
constexpr std::size_t kEntrySize = 32;
// A FAT directory holds at most 65,536 entries; a chain that claims more is
// damage.
constexpr std::size_t kMaxEntries = 65536;

DiskImageKind KindOf(TSK_FS_TYPE_ENUM type) {
  if (type == TSK_FS_TYPE_FAT32) return DiskImageKind::kFat32;
  if (type == TSK_FS_TYPE_FAT16) return DiskImageKind::kFat16;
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

// One file's clusters, read through the library as asked.
class FatFile : public ByteSource {
 public:
  FatFile(TSK_FS_FILE* file, std::uint64_t size) : file_(file), size_(size) {}
  ~FatFile() override { tsk_fs_file_close(file_); }
  FatFile(const FatFile&) = delete;
  FatFile& operator=(const FatFile&) = delete;

  std::uint64_t Size() const override { return size_; }
  bool ReadAt(std::uint64_t offset, std::span<std::uint8_t> buffer) override {
    if (offset > size_ || buffer.size() > size_ - offset) return false;
    if (buffer.empty()) return true;
    // A chain that loops or ends early gives fewer bytes than asked.
    const ssize_t got = tsk_fs_file_read(file_, static_cast<TSK_OFF_T>(offset),
                                         reinterpret_cast<char*>(buffer.data()), buffer.size(),
                                         TSK_FS_FILE_READ_FLAG_NONE);
    return got >= 0 && static_cast<std::size_t>(got) == buffer.size();
  }

 private:
  TSK_FS_FILE* file_;
  std::uint64_t size_;
};

}  // namespace

std::unique_ptr<FatImage> FatImage::Open(std::unique_ptr<ByteSource>& source,
                                         std::unique_ptr<TskImage>& tsk,
                                         std::uint64_t volumeOffset) {
  std::array<std::uint8_t, 512> bootSector{};
  if (source->Size() < volumeOffset + bootSector.size() ||
      !source->ReadAt(volumeOffset, bootSector)) {
    return nullptr;
  }
  const std::optional<FatGeometry> geometry = ParseFatBootSector(bootSector);
  if (!geometry) return nullptr;
  TskFileSystem fs = OpenTskFat(*tsk, volumeOffset);
  if (fs.get() == nullptr) return nullptr;
  std::unique_ptr<FatImage> image(
      new FatImage(std::move(source), std::move(tsk), std::move(fs), *geometry, volumeOffset));
  // The label entry is found while the root is read.
  image->ListDirectory(image->Root());
  if (!image->label_) image->label_ = geometry->bootLabel;
  return image;
}

FatImage::FatImage(std::unique_ptr<ByteSource> source, std::unique_ptr<TskImage> tsk,
                   TskFileSystem fs, const FatGeometry& geometry, std::uint64_t volumeOffset)
    : source_(std::move(source)),
      tsk_(std::move(tsk)),
      fs_(std::move(fs)),
      geometry_(geometry),
      volumeOffset_(volumeOffset),
      kind_(KindOf(fs_.get()->ftype)) {}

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
  root.node = fs_.get()->root_inum;
  return root;
}

ImageListing FatImage::ReadListing(const ImageEntry& directory) {
  ImageListing listing;
  bool whole = true;
  const std::optional<std::vector<std::uint64_t>> sectors = DirectorySectors(directory.node, whole);
  if (!sectors) {
    listing.problem = kUnreadableDirectory;
    return listing;
  }
  // What lies before a break in the chain is listed all the same.
  if (!whole) listing.problem = kBrokenChain;
  const bool isRoot = directory.node == fs_.get()->root_inum;
  const std::uint32_t sectorSize = geometry_.bytesPerSector;
  const std::uint64_t perSector = sectorSize / kEntrySize;
  std::vector<std::uint8_t> bytes(sectorSize);
  for (const std::uint64_t sector : *sectors) {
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
      listing.entries.push_back(std::move(entry));
    }
  }
  return listing;
}

std::optional<std::vector<std::uint64_t>> FatImage::DirectorySectors(std::uint64_t node,
                                                                     bool& whole) {
  TSK_FS_FILE* dir = tsk_fs_file_open_meta(fs_.get(), nullptr, static_cast<TSK_INUM_T>(node));
  if (dir == nullptr) return std::nullopt;
  std::vector<std::uint64_t> sectors;
  const auto collect = [](TSK_FS_FILE*, TSK_OFF_T, TSK_DADDR_T address, char*, std::size_t,
                          TSK_FS_BLOCK_FLAG_ENUM, void* into) {
    static_cast<std::vector<std::uint64_t>*>(into)->push_back(address);
    return TSK_WALK_CONT;
  };
  // Only the addresses: the sectors are read here, as DOS would read them.
  const bool walked = tsk_fs_file_walk(dir, TSK_FS_FILE_WALK_FLAG_AONLY, collect, &sectors) == 0;
  tsk_fs_file_close(dir);
  if (!walked && sectors.empty()) return std::nullopt;
  whole = walked;
  // The library ends a walk quietly where the chain leads out of the
  // volume or back into itself: the last cluster's entry tells whether the
  // chain really ended there. FAT12/16's root lies before the clusters.
  if (whole && !sectors.empty() && sectors.back() >= geometry_.firstClusterSector) {
    const std::uint64_t cluster =
        (sectors.back() - geometry_.firstClusterSector) / geometry_.sectorsPerCluster + 2;
    whole = EndsChain(*source_, volumeOffset_, geometry_, static_cast<std::uint32_t>(cluster))
                .value_or(false);
  }
  return sectors;
}

std::unique_ptr<ByteSource> FatImage::OpenFile(const ImageEntry& file) {
  if (file.isDirectory) return nullptr;
  TSK_FS_FILE* opened =
      tsk_fs_file_open_meta(fs_.get(), nullptr, static_cast<TSK_INUM_T>(file.node));
  if (opened == nullptr) return nullptr;
  return std::make_unique<FatFile>(opened, file.size);
}

}  // namespace mirnovet
