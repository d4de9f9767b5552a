// The boot sector of a partition names the file system in bytes 3-10 for
// every kind after FAT: "EXFAT   ", "NTFS    ". A FAT boot sector that
// the layout's check takes but the volume's reader does not is named as FAT.
#include "platform/drives/unread_partition.h"

#include <array>
#include <cstring>

#include "platform/fat/fat_layout.h"

namespace mirnovet {
namespace {

// DOS's type bytes for a FAT partition.
bool FatType(std::uint8_t type) {
  switch (type) {
    case 0x01:
    case 0x04:
    case 0x06:
    case 0x0B:
    case 0x0C:
    case 0x0E:
      return true;
    default:
      return false;
  }
}

std::string TypeWords(const Partition& partition) {
  if (partition.type == 0) return "";
  static constexpr char kHex[] = "0123456789ABCDEF";
  return std::string(" (type ") + kHex[partition.type >> 4] + kHex[partition.type & 0xF] + "h)";
}

}  // namespace

std::string UnreadPartition(ByteSource& disk, const Partition& partition) {
  std::array<std::uint8_t, 512> sector{};
  if (partition.offset >= disk.Size() || disk.Size() - partition.offset < sector.size() ||
      !disk.ReadAt(partition.offset, sector)) {
    return "a partition past the end of the disk image";
  }
  if (std::memcmp(sector.data() + 3, "EXFAT   ", 8) == 0) {
    return "an exFAT partition, which DOS never read";
  }
  if (std::memcmp(sector.data() + 3, "NTFS    ", 8) == 0) {
    return "an NTFS partition, which DOS never read";
  }
  if (ParseFatBootSector(sector)) return "a FAT partition that cannot be read";
  if (FatType(partition.type)) return "a FAT partition whose boot sector is damaged";
  return "a partition of a file system DOS never read" + TypeWords(partition);
}

}  // namespace mirnovet
