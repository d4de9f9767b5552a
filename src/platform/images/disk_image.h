// A read-only disk image as DOS saw the disk, whatever its kind: the
// interface each kind (FAT, ISO 9660) fills in. Directories come with DOS's 8.3 names, sizes and
// stamps, and files open as ByteSources, so the ARC lister reads archives straight from the image.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/base/byte_source.h"

namespace mirnovet {

enum class DiskImageKind : std::uint8_t { kFat12, kFat16, kFat32, kIso9660 };

// "FAT12", "FAT16", "FAT32" or "ISO 9660".
std::string_view DiskImageKindName(DiskImageKind kind);

// DOS file attributes, as a FAT directory entry stores them; an ISO entry
// gets kHidden from its "existence" flag and kReadOnly always.
inline constexpr std::uint8_t kAttributeReadOnly = 0x01;
inline constexpr std::uint8_t kAttributeHidden = 0x02;
inline constexpr std::uint8_t kAttributeSystem = 0x04;
inline constexpr std::uint8_t kAttributeDirectory = 0x10;
inline constexpr std::uint8_t kAttributeArchive = 0x20;

// One directory entry as DOS showed it. The name bytes are the disk's own,
// as stored (code page 437 on FAT, upper case as DOS wrote them).
struct ImageEntry {
  std::string shortBase;  // 1-8 characters
  std::string shortExt;   // 0-3 characters
  bool isDirectory = false;
  std::uint8_t attributes = 0;
  std::uint64_t size = 0;     // 0 for a directory
  std::uint16_t dosDate = 0;  // DOS date as DOS shows it
  std::uint16_t dosTime = 0;  // DOS time
  // What the image needs to open or list the entry again (FAT: the file
  // system's address of the entry, ISO: the first sector of its extent).
  std::uint64_t node = 0;
  std::uint64_t extentSize = 0;    // ISO directories: the bytes of their records
  std::uint32_t firstCluster = 0;  // FAT: where the entry's cluster chain starts

  // "BASE.EXT", or "BASE" when the extension is empty.
  std::string ShortName() const;
};

// A directory's entries in the order the disk holds them. `problem` is empty
// when the whole directory was read; otherwise it says why the rest could not
// be ("directory runs past the end of the image", ...), and `entries` holds
// what came before.
struct ImageListing {
  std::vector<ImageEntry> entries;
  std::string problem;
};

class DiskImage {
 public:
  virtual ~DiskImage() = default;

  virtual DiskImageKind Kind() const = 0;
  // The label as DOS showed it (at most 11 characters, blanks at the end
  // dropped); nullopt when the disk has none.
  virtual std::optional<std::string> Label() const = 0;
  // FAT: free clusters times the cluster size; ISO: 0.
  virtual std::uint64_t BytesFree() = 0;

  // The root directory as an entry, for ListDirectory and Lookup.
  virtual ImageEntry Root() const = 0;

  // The entries of `directory` (an entry with isDirectory, or Root()). Read
  // once and kept: later calls return the same listing without reading.
  const ImageListing& ListDirectory(const ImageEntry& directory);

  // A file's bytes, read from the image only as asked. nullptr for a
  // directory or an entry the image cannot open. ReadAt fails past the end
  // of the file or where the file's data cannot be read (a broken or looping
  // cluster chain, an extent past the end of the image). The file reads
  // through the image, so it must be gone before the image is.
  virtual std::unique_ptr<ByteSource> OpenFile(const ImageEntry& file) = 0;

  // The entry that `components` name from the root, each compared with the
  // 8.3 names case-insensitively; the root for no components. nullopt when
  // a component is missing or a non-final one is no directory.
  std::optional<ImageEntry> Lookup(std::span<const std::string_view> components);

 protected:
  virtual ImageListing ReadListing(const ImageEntry& directory) = 0;

 private:
  std::unordered_map<std::uint64_t, ImageListing> listings_;
};

}  // namespace mirnovet
