// A disk image behind the FileSystem interface. The image never changes
// while it is a drive, so look-ups are answered from indexes built once per
// directory: a run over 2,000 archives looks each of them up several times.
#include "platform/drives/image_file_system.h"

#include <atomic>
#include <cerrno>

#include "platform/base/ascii_case.h"

namespace mirnovet {
namespace {

// Every image drive is a volume of its own, told apart by this number.
std::atomic<std::uint64_t> nextDevice{1};

// Either attribute is enough. Only ListDirectory leaves such entries out; Find still reaches them
// by name.
bool IsHidden(const ImageEntry& entry) {
  return (entry.attributes & (kAttributeHidden | kAttributeSystem)) != 0;
}

// A file's bytes through the image; every read is checked by the image.
class ImageReadHandle : public ReadHandle {
 public:
  ImageReadHandle(std::unique_ptr<ByteSource> file, const EntryInfo& info)
      : file_(std::move(file)), info_(info) {}

  int Look(EntryInfo& info) override {
    // The details taken at opening stay right, because the image does not change.
    info = info_;
    return 0;
  }
  std::uint64_t Size() const override { return file_->Size(); }
  bool ReadAt(std::uint64_t offset, std::span<std::uint8_t> buffer) override {
    return file_->ReadAt(offset, buffer);
  }
  // Reads up to the end of the file: at offset 900 of 1,000 bytes, a 512-byte buffer gets 100. A
  // failed read gives -1 and no partial count.
  std::int64_t ReadUpTo(std::uint64_t offset, std::span<std::uint8_t> buffer, int& error) override {
    const std::uint64_t size = file_->Size();
    // At or past the end there is nothing to read; this also keeps the unsigned subtraction below
    // from wrapping.
    if (offset >= size) return 0;
    const std::size_t count =
        static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), size - offset));
    if (!file_->ReadAt(offset, buffer.first(count))) {
      error = EIO;  // a broken chain, or an extent past the end of the image
      return -1;
    }
    return static_cast<std::int64_t>(count);
  }

 private:
  std::unique_ptr<ByteSource> file_;
  EntryInfo info_;
};

}  // namespace

// The root is read through the member, since the parameter has been moved from; image_ must
// therefore be declared before root_.
ImageFileSystem::ImageFileSystem(std::unique_ptr<DiskImage> image)
    : image_(std::move(image)), root_(image_->Root()), device_(nextDevice++) {}

ImageFileSystem::~ImageFileSystem() = default;

// Builds a directory's index on first use and keeps it under the directory's node. The index
// points into the listing the image returned, so that listing must stay where it is as long as the
// index does.
const ImageFileSystem::Index& ImageFileSystem::IndexOf(const ImageEntry& directory) {
  const auto kept = indexes_.find(directory.node);
  if (kept != indexes_.end()) return kept->second;
  Index index;
  index.listing = &image_->ListDirectory(directory);
  for (const ImageEntry& entry : index.listing->entries) {
    // Of two entries with one name (a damaged directory) the first is found.
    index.byName.try_emplace(UpperAscii(entry.ShortName()), &entry);
  }
  return indexes_.emplace(directory.node, std::move(index)).first->second;
}

// Walks from the root one name at a time, ignoring ASCII case and skipping empty names, so
// "/SUB//A.TXT" equals "/SUB/A.TXT". Both "" and "/" give the address of root_ itself, which
// InfoOf and VolumeLabel compare against. The error is set only on failure.
const ImageEntry* ImageFileSystem::Find(const std::string& path, int& error) {
  const ImageEntry* current = &root_;
  std::size_t start = 0;
  while (start < path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    if (end > start) {
      // Checked only when another name follows: "/A.TXT/X" fails with ENOTDIR, while "/A.TXT/"
      // still gives the file.
      if (!current->isDirectory) {
        error = ENOTDIR;
        return nullptr;
      }
      const Index& index = IndexOf(*current);
      const auto found =
          index.byName.find(UpperAscii(std::string_view(path).substr(start, end - start)));
      if (found == index.byName.end()) {
        error = ENOENT;
        return nullptr;
      }
      current = found->second;
    }
    start = end + 1;
  }
  return current;
}

EntryInfo ImageFileSystem::InfoOf(const ImageEntry& entry) const {
  EntryInfo info;
  info.kind = entry.isDirectory ? EntryKind::kDirectory : EntryKind::kRegular;
  info.size = entry.size;
  const DosStamp stamp{entry.dosDate, entry.dosTime};
  info.mtime = DosStampToLocalTime(stamp);
  // The root is known by its address, so a copy of root_ passed in here would wrongly get a stamp.
  if (&entry != &root_) info.dosStamp = stamp;
  info.modified = 0;  // an image drive never changes
  info.device = device_;
  // Adding one gives node 0 the inode number 1.
  info.inode = entry.node + 1;
  info.permissions = entry.isDirectory ? 0555 : 0444;
  return info;
}

int ImageFileSystem::ListDirectory(const std::string& path, std::vector<DirectoryItem>& items) {
  int error = 0;
  const ImageEntry* directory = Find(path, error);
  if (directory == nullptr) return error;
  if (!directory->isDirectory) return ENOTDIR;
  const Index& index = IndexOf(*directory);
  // Damage is an error only when no entry could be read. A partial listing succeeds, and
  // ListingDamage tells what is wrong with it.
  if (index.listing->entries.empty() && !index.listing->problem.empty()) return EIO;
  for (const ImageEntry& entry : index.listing->entries) {
    if (IsHidden(entry)) continue;
    // Items are appended; what the caller already had in the list stays.
    items.push_back({entry.ShortName(), InfoOf(entry)});
  }
  return 0;
}

// The link mode is ignored, since entries are only files or directories.
int ImageFileSystem::LookUp(const std::string& path, EntryInfo& info, Links) {
  int error = 0;
  const ImageEntry* entry = Find(path, error);
  if (entry == nullptr) return error;
  info = InfoOf(*entry);
  return 0;
}

std::unique_ptr<ReadHandle> ImageFileSystem::OpenForReading(const std::string& path, int& error) {
  const ImageEntry* entry = Find(path, error);
  if (entry == nullptr) return nullptr;
  if (entry->isDirectory) {
    error = EISDIR;
    return nullptr;
  }
  std::unique_ptr<ByteSource> file = image_->OpenFile(*entry);
  if (file == nullptr) {
    error = EIO;
    return nullptr;
  }
  return std::make_unique<ImageReadHandle>(std::move(file), InfoOf(*entry));
}

// The path is not looked up, so even a missing one reports write protection.
std::unique_ptr<WriteHandle> ImageFileSystem::OpenForWriting(const std::string&, Creation,
                                                             Placement, int& error, std::uint32_t) {
  error = kWriteProtectError;
  return nullptr;
}

// A missing file is reported as such; write protection is the answer only for a path that exists.
int ImageFileSystem::Remove(const std::string& path) {
  int error = 0;
  if (Find(path, error) == nullptr) return error;
  return kWriteProtectError;
}

bool ImageFileSystem::CanEnter(const std::string& path) {
  int error = 0;
  const ImageEntry* entry = Find(path, error);
  return entry != nullptr && entry->isDirectory;
}

std::optional<std::uint64_t> ImageFileSystem::BytesFree(const std::string&) {
  return image_->BytesFree();
}

// Only the root carries the label. A failed look-up gives a null pointer, which differs from the
// root's address as well, so it also ends in no label.
std::optional<std::string> ImageFileSystem::VolumeLabel(const std::string& path) {
  int error = 0;
  if (Find(path, error) != &root_) return std::nullopt;
  return image_->Label();
}

// A path that is missing or names a file gives an empty text, just like a directory without a
// recorded problem.
std::string ImageFileSystem::ListingDamage(const std::string& path) {
  int error = 0;
  const ImageEntry* directory = Find(path, error);
  if (directory == nullptr || !directory->isDirectory) return {};
  return IndexOf(*directory).listing->problem;
}

}  // namespace mirnovet
