// A FAT volume through the file system library, with DOS's view of each
// entry read from the entry's own 32 bytes.
#include "platform/fat_image.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace mirnovet {
namespace {

// StoredEntry keeps one block of this size, so neighbouring entries of a directory share a single
// read.
constexpr std::size_t kBlockSize = 4096;
constexpr std::string_view kUnreadableDirectory = "directory cannot be read";
constexpr std::string_view kMismatchedEntry = "directory entry that does not match its file";

DiskImageKind KindOf(TSK_FS_TYPE_ENUM type) {
  if (type == TSK_FS_TYPE_FAT32) return DiskImageKind::kFat32;
  if (type == TSK_FS_TYPE_FAT16) return DiskImageKind::kFat16;
  // OpenTskFat lets through only the three FAT types, so what is left here is FAT12.
  return DiskImageKind::kFat12;
}

bool IsDotName(const char* name) {
  return std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0;
}

// What the library lists that DOS never showed: its virtual files ($MBR,
// $FAT1, $OrphanFiles), deleted entries, "." and "..".
bool IsShownByDos(const TSK_FS_FILE& file) {
  const TSK_FS_NAME& name = *file.name;
  if (name.type == TSK_FS_NAME_TYPE_VIRT || name.type == TSK_FS_NAME_TYPE_VIRT_DIR) return false;
  if ((name.flags & TSK_FS_NAME_FLAG_ALLOC) == 0) return false;
  // A name can be in use while its metadata is missing. Refusing that here is what lets
  // ReadListing use file->meta without a check of its own.
  if (file.meta == nullptr || (file.meta->flags & TSK_FS_META_FLAG_ALLOC) == 0) return false;
  return !IsDotName(name.name);
}

// A label entry's 11 bytes, read as one field (the blanks between the
// name and extension parts count); nullopt when blank.
std::optional<std::string> LabelText(const FatDirEntry& stored) {
  // The decoder dropped the blanks after the base, so they are put back up to column 8 before the
  // extension is added: "MY DISK" and "01" give "MY DISK 01", not "MY DISK01".
  std::string label = stored.base;
  label.resize(8, ' ');
  label += stored.ext;
  // For an all-blank label the search gives npos, and npos + 1 wraps to 0, so the whole text is
  // erased.
  label.erase(label.find_last_not_of(' ') + 1);
  if (label.empty()) return std::nullopt;
  return label;
}

// One file's clusters, read through the library as asked.
class FatFile : public ArcSource {
 public:
  // Takes over `file` and closes it in the destructor. The handle belongs to the image's open file
  // system, so a FatFile must not outlive the FatImage it came from.
  FatFile(TSK_FS_FILE* file, std::uint64_t size) : file_(file), size_(size) {}
  ~FatFile() override { tsk_fs_file_close(file_); }
  FatFile(const FatFile&) = delete;
  FatFile& operator=(const FatFile&) = delete;

  std::uint64_t Size() const override { return size_; }
  bool ReadAt(std::uint64_t offset, std::span<std::uint8_t> buffer) override {
    // The offset is tested first so that the subtraction cannot wrap. With size 100, offset 90 and
    // 20 bytes asked, 20 > 10 refuses the read.
    if (offset > size_ || buffer.size() > size_ - offset) return false;
    if (buffer.empty()) return true;
    // A chain that loops or ends early gives fewer bytes than asked.
    const ssize_t got = tsk_fs_file_read(file_, static_cast<TSK_OFF_T>(offset),
                                         reinterpret_cast<char*>(buffer.data()), buffer.size(),
                                         TSK_FS_FILE_READ_FLAG_NONE);
    // A short read counts as a failure, though part of the buffer may have been filled by then.
    return got >= 0 && static_cast<std::size_t>(got) == buffer.size();
  }

 private:
  TSK_FS_FILE* file_;
  std::uint64_t size_;
};

}  // namespace

// `source` and `tsk` are moved from only once every check has passed, so a caller that gets
// nullptr still holds both.
std::unique_ptr<FatImage> FatImage::Open(std::unique_ptr<ArcSource>& source,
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
  // The root's label entry goes before the boot sector's label, which serves only when the root
  // gave none.
  if (!image->label_) image->label_ = geometry->bootLabel;
  return image;
}

// kind_ is taken from the member fs_, as the parameter is empty after the move; fs_ must therefore
// be declared before kind_.
FatImage::FatImage(std::unique_ptr<ArcSource> source, std::unique_ptr<TskImage> tsk,
                   TskFileSystem fs, const FatGeometry& geometry, std::uint64_t volumeOffset)
    : source_(std::move(source)),
      tsk_(std::move(tsk)),
      fs_(std::move(fs)),
      geometry_(geometry),
      volumeOffset_(volumeOffset),
      kind_(KindOf(fs_.get()->ftype)) {}

FatImage::~FatImage() = default;

std::uint64_t FatImage::BytesFree() {
  // The FAT is counted at the first call and the result kept. On a floppy with 512-byte clusters,
  // 2845 free ones give 1456640 bytes.
  if (!bytesFree_) {
    bytesFree_ = CountFreeClusters(*source_, volumeOffset_, geometry_) * geometry_.ClusterBytes();
  }
  return *bytesFree_;
}

// The root has no 32-byte entry of its own, so one is made up around the library's number for it,
// which ReadListing also uses to recognise the root.
ImageEntry FatImage::Root() const {
  ImageEntry root;
  root.isDirectory = true;
  root.attributes = kAttributeDirectory;
  root.node = fs_.get()->root_inum;
  return root;
}

// Finds the entry's bytes by the library's number for it, through the one-block cache. An entry at
// byte 10304 of the image lies in the block at 8192, 2112 bytes in.
std::optional<FatDirEntry> FatImage::StoredEntry(std::uint64_t address) {
  const std::optional<std::uint64_t> inVolume = FatDirEntryOffset(geometry_, address);
  if (!inVolume) return std::nullopt;
  const std::uint64_t offset = volumeOffset_ + *inVolume;
  const std::uint64_t blockStart = offset - offset % kBlockSize;
  if (blockStart != blockOffset_) {
    // The cache is marked empty before block_ is touched, so a failed read cannot leave the old
    // offset standing for changed bytes. The mark is no multiple of 4096 and so never equals a
    // block start.
    blockOffset_ = ~std::uint64_t{0};
    // Also keeps the subtraction below from wrapping; the image's last block may be shorter than
    // the rest.
    if (blockStart >= source_->Size()) return std::nullopt;
    block_.resize(static_cast<std::size_t>(
        std::min<std::uint64_t>(kBlockSize, source_->Size() - blockStart)));
    if (!source_->ReadAt(blockStart, block_)) return std::nullopt;
    blockOffset_ = blockStart;
  }
  const auto at = static_cast<std::size_t>(offset - blockStart);
  // In a last block of 100 bytes, an entry at 96 would need 128 and is refused.
  if (at + 32 > block_.size()) return std::nullopt;
  return DecodeFatDirEntry(std::span(block_).subspan(at).first<32>());
}

// The library says which entries there are; names, attributes, dates and sizes come from the
// stored bytes. An entry on which the two disagree is left out and noted in `problem`, while the
// others are still listed. Reading the root also sets label_.
ImageListing FatImage::ReadListing(const ImageEntry& directory) {
  ImageListing listing;
  TSK_FS_DIR* dir = tsk_fs_dir_open_meta(fs_.get(), static_cast<TSK_INUM_T>(directory.node));
  if (dir == nullptr) {
    listing.problem = kUnreadableDirectory;
    return listing;
  }
  const bool isRoot = directory.node == fs_.get()->root_inum;
  const std::size_t count = tsk_fs_dir_getsize(dir);
  for (std::size_t i = 0; i < count; ++i) {
    TSK_FS_FILE* file = tsk_fs_dir_get(dir, i);
    if (file == nullptr) continue;
    if (IsShownByDos(*file)) {
      const std::uint64_t address = file->name->meta_addr;
      const std::optional<FatDirEntry> stored = StoredEntry(address);
      const bool isDirectory = file->meta->type == TSK_FS_META_TYPE_DIR;
      // Labels are taken out before the checks for a mismatch. The first one in the root that is
      // not blank wins; one in a subdirectory is passed over without a problem.
      if (stored && stored->volumeLabel && !stored->unused) {
        if (isRoot && !label_) label_ = LabelText(*stored);
      } else if (!stored || stored->unused || stored->longName || stored->base.empty() ||
                 ((stored->attributes & kAttributeDirectory) != 0) != isDirectory ||
                 (!isDirectory && stored->size != static_cast<std::uint64_t>(file->meta->size))) {
        listing.problem = kMismatchedEntry;
      } else {
        ImageEntry entry;
        entry.shortBase = stored->base;
        entry.shortExt = stored->ext;
        entry.isDirectory = isDirectory;
        entry.attributes = stored->attributes;
        // A directory's stored size is neither compared with the library's above nor passed on.
        entry.size = isDirectory ? 0 : stored->size;
        entry.dosDate = stored->date;
        entry.dosTime = stored->time;
        // OpenFile and ReadListing hand this number back to the library to open the entry.
        entry.node = address;
        listing.entries.push_back(std::move(entry));
      }
    }
    // Closed for skipped entries too. The listing holds copies, so nothing in it depends on the
    // handle.
    tsk_fs_file_close(file);
  }
  tsk_fs_dir_close(dir);
  return listing;
}

std::unique_ptr<ArcSource> FatImage::OpenFile(const ImageEntry& file) {
  if (file.isDirectory) return nullptr;
  TSK_FS_FILE* opened =
      tsk_fs_file_open_meta(fs_.get(), nullptr, static_cast<TSK_INUM_T>(file.node));
  if (opened == nullptr) return nullptr;
  // The size is the listed one, which ReadListing has found equal to the library's; the new
  // FatFile now owns the handle.
  return std::make_unique<FatFile>(opened, file.size);
}

}  // namespace mirnovet
