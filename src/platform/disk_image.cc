// Telling an image's kind by its content, and what every kind shares: the
// kept listings and the look-up of DOS paths.
#include "platform/disk_image.h"

#include <cstring>

#include "platform/fat_image.h"
#include "platform/image_file_source.h"
#include "platform/iso9660_image.h"
#include "platform/tsk_image.h"

namespace mirnovet {
namespace {

char Upper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (Upper(a[i]) != Upper(b[i])) return false;
  }
  return true;
}

}  // namespace

std::string_view DiskImageKindName(DiskImageKind kind) {
  switch (kind) {
    case DiskImageKind::kFat12:
      return "FAT12";
    case DiskImageKind::kFat16:
      return "FAT16";
    case DiskImageKind::kFat32:
      return "FAT32";
    case DiskImageKind::kIso9660:
      return "ISO 9660";
  }
  return "";
}

std::string ImageEntry::ShortName() const {
  return shortExt.empty() ? shortBase : shortBase + "." + shortExt;
}

const ImageListing& DiskImage::ListDirectory(const ImageEntry& directory) {
  const auto kept = listings_.find(directory.node);
  if (kept != listings_.end()) return kept->second;
  return listings_.emplace(directory.node, ReadListing(directory)).first->second;
}

std::optional<ImageEntry> DiskImage::Lookup(std::span<const std::string_view> components) {
  ImageEntry current = Root();
  for (const std::string_view component : components) {
    if (!current.isDirectory) return std::nullopt;
    const ImageListing& listing = ListDirectory(current);
    const ImageEntry* found = nullptr;
    for (const ImageEntry& entry : listing.entries) {
      if (SameName(entry.ShortName(), component)) {
        found = &entry;
        break;
      }
    }
    if (found == nullptr) return std::nullopt;
    current = *found;
  }
  return current;
}

DiskImageOpening OpenDiskImage(std::unique_ptr<ArcSource> source) {
  DiskImageOpening opening;
  auto tsk = std::make_unique<TskImage>(*source);
  // A FAT boot sector at the start is a floppy (or a partition on its own).
  // An ISO's first 32 KiB are its system area, which a hybrid image fills
  // with a partition table: so the ISO comes before the partitions.
  if (auto fat = FatImage::Open(source, tsk, 0)) {
    opening.image = std::move(fat);
    return opening;
  }
  if (auto iso = Iso9660Image::Open(source)) {
    opening.image = std::move(iso);
    return opening;
  }
  for (const std::uint64_t offset : tsk->MbrPartitionOffsets()) {
    if (offset == 0) continue;
    if (auto fat = FatImage::Open(source, tsk, offset)) {
      opening.image = std::move(fat);
      return opening;
    }
  }
  opening.error = kNotADiskImage;
  return opening;
}

DiskImageOpening OpenDiskImage(const std::string& path) {
  auto file = std::make_unique<ImageFileSource>(path);
  if (!file->ok()) {
    DiskImageOpening opening;
    opening.error = std::strerror(file->error());
    return opening;
  }
  return OpenDiskImage(std::unique_ptr<ArcSource>(std::move(file)));
}

}  // namespace mirnovet
