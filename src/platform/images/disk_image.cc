// What every kind of disk image shares: the kept listings and the look-up
// of DOS paths.
#include "platform/images/disk_image.h"

#include "platform/base/ascii_case.h"

namespace mirnovet {
namespace {

// Lengths are compared first, so the loop can index both names by the same i.
bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (UpperAscii(a[i]) != UpperAscii(b[i])) return false;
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

// Keyed by node alone, so directories with equal nodes would share a listing. One cut short by a
// problem is kept too and not read again. References stay valid as more listings are added,
// because unordered_map does not move its elements.
const ImageListing& DiskImage::ListDirectory(const ImageEntry& directory) {
  const auto kept = listings_.find(directory.node);
  if (kept != listings_.end()) return kept->second;
  return listings_.emplace(directory.node, ReadListing(directory)).first->second;
}

std::optional<ImageEntry> DiskImage::Lookup(std::span<const std::string_view> components) {
  ImageEntry current = Root();
  for (const std::string_view component : components) {
    // Checked before each descent, so the last component may name a file: for GAMES, A.ARC only
    // the root and GAMES must be directories.
    if (!current.isDirectory) return std::nullopt;
    const ImageListing& listing = ListDirectory(current);
    const ImageEntry* found = nullptr;
    for (const ImageEntry& entry : listing.entries) {
      if (SameName(entry.ShortName(), component)) {
        // With duplicate names on the disk, the first in disk order wins.
        found = &entry;
        break;
      }
    }
    if (found == nullptr) return std::nullopt;
    current = *found;
  }
  return current;
}

}  // namespace mirnovet
