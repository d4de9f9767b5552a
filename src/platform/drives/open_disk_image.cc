// Telling an image's kind by its content: first the containers that hold a
// disk (compressed, zipped, recorded track by track, in VHD blocks, as raw
// CD sectors), whose disk is then told in turn; then the disks themselves.
#include "platform/drives/open_disk_image.h"

#include <array>
#include <cstring>

#include "platform/drives/image_containers.h"
#include "platform/drives/unread_kinds.h"
#include "platform/fat/fat_image.h"
#include "platform/fat/stand_in_boot_sector.h"
#include "platform/fat/tsk_image.h"
#include "platform/fat/tsk_library.h"
#include "platform/images/image_file_source.h"
#include "platform/iso9660/iso9660_image.h"

namespace mirnovet {
namespace {

// A ZIP holding a gzip file holding an image is as deep as collections go.
constexpr int kMaxNesting = 3;

DiskImageOpening Faulted(ImageFault fault) {
  DiskImageOpening opening;
  opening.fault = fault;
  return opening;
}

DiskImageOpening Refused(std::string why) {
  DiskImageOpening opening = Faulted(ImageFault::kRefused);
  opening.reason = std::move(why);
  return opening;
}

// Whether 512 bytes at `offset` are a FAT boot sector.
bool FatVolumeAt(ByteSource& source, std::uint64_t offset) {
  std::array<std::uint8_t, 512> sector{};
  return source.Size() >= offset + sector.size() && source.ReadAt(offset, sector) &&
         ParseFatBootSector(sector).has_value();
}

// The disks themselves: a FAT volume (a floppy, or a partition on its
// own), an ISO 9660 CD, or a hard disk's FAT partitions.
DiskImageOpening OpenVolume(std::unique_ptr<ByteSource> source, std::size_t volume) {
  DiskImageOpening opening;
  if (auto patched = WithStandInBootSector(source)) source = std::move(patched);
  auto tsk = std::make_unique<TskImage>(*source);
  // A FAT boot sector at the start is a floppy (or a partition on its own).
  // An ISO's first 32 KiB are its system area, which a hybrid image fills
  // with a partition table: so the ISO comes before the partitions.
  if (auto fat = FatImage::Open(source, tsk, 0)) {
    if (volume > 0) return Faulted(ImageFault::kNoSuchVolume);
    opening.image = std::move(fat);
    return opening;
  }
  if (auto iso = Iso9660Image::Open(source)) {
    if (volume > 0) return Faulted(ImageFault::kNoSuchVolume);
    opening.image = std::move(iso);
    return opening;
  }
  std::vector<std::uint64_t> volumes;
  for (const std::uint64_t offset : tsk->MbrPartitionOffsets()) {
    if (offset != 0 && FatVolumeAt(*source, offset)) volumes.push_back(offset);
  }
  if (volumes.empty()) {
    if (const auto kind = UnreadKind(*source)) return Refused(std::string(*kind));
    // No FAT volume could be looked for without the library: say so.
    std::string unloaded;
    if (!LoadTskLibrary(unloaded)) return Refused(unloaded);
    return Faulted(ImageFault::kUnknownKind);
  }
  opening.volumes = volumes.size();
  if (volume >= volumes.size()) return Faulted(ImageFault::kNoSuchVolume);
  opening.image = FatImage::Open(source, tsk, volumes[volume]);
  if (!opening.image) return Refused("a FAT partition that cannot be read");
  return opening;
}

DiskImageOpening Open(ImageFile file, std::size_t volume, int depth);

// The disk a container gave, told in turn: a disk of no known kind is
// refused as the container holding none.
DiskImageOpening OpenHeld(std::unique_ptr<ByteSource> disk, const ImageContainer& container,
                          std::size_t volume, int depth) {
  DiskImageOpening inner = Open({std::move(disk), ""}, volume, depth + 1);
  if (inner.fault == ImageFault::kUnknownKind) return Refused(std::string(container.holdingNoDisk));
  return inner;
}

// The first of an archive's files that is a disk is the disk; failing
// that, the first reason one could not be had.
DiskImageOpening OpenFirstDisk(HeldFiles& files, const ImageContainer& container,
                               std::size_t volume, int depth) {
  DiskImageOpening first;
  for (std::size_t i = 0; i < files.Count(); ++i) {
    Unwrapped unpacked = files.Unpack(i);
    if (unpacked.status != UnwrapStatus::kDisk) {
      if (first.fault == ImageFault::kNone) first = Refused(std::move(unpacked.error));
      continue;
    }
    DiskImageOpening inner = Open({std::move(unpacked.disk), ""}, volume, depth + 1);
    if (inner.image || inner.fault == ImageFault::kNoSuchVolume) return inner;
    if (first.fault == ImageFault::kNone && inner.fault != ImageFault::kUnknownKind) {
      first = std::move(inner);
    }
  }
  if (first.fault == ImageFault::kNone) return Refused(std::string(container.holdingNoDisk));
  return first;
}

DiskImageOpening OpenUnwrapped(Unwrapped unwrapped, const ImageContainer& container,
                               std::size_t volume, int depth) {
  switch (unwrapped.status) {
    case UnwrapStatus::kDisk:
      return OpenHeld(std::move(unwrapped.disk), container, volume, depth);
    case UnwrapStatus::kFiles:
      return OpenFirstDisk(*unwrapped.files, container, volume, depth);
    case UnwrapStatus::kNotItsKind:
    case UnwrapStatus::kRefused:
      break;
  }
  return Refused(std::move(unwrapped.error));
}

DiskImageOpening Open(ImageFile file, std::size_t volume, int depth) {
  if (file.bytes->Size() == 0) return Faulted(ImageFault::kUnknownKind);
  if (depth < kMaxNesting) {
    for (const ImageContainer& container : ImageContainers()) {
      Unwrapped unwrapped = container.probe(file);
      if (unwrapped.Recognised()) {
        return OpenUnwrapped(std::move(unwrapped), container, volume, depth);
      }
    }
  }
  return OpenVolume(std::move(file.bytes), volume);
}

}  // namespace

std::string DescribeImageFault(const DiskImageOpening& opening) {
  switch (opening.fault) {
    case ImageFault::kNone:
      return "";
    case ImageFault::kCannotOpen:
      return std::strerror(opening.systemError);
    case ImageFault::kUnknownKind:
      return "not a disk image of a known kind";
    case ImageFault::kNoSuchVolume:
      return "no such volume on the disk";
    case ImageFault::kRefused:
      break;
  }
  return opening.reason;
}

DiskImageOpening OpenDiskImage(std::unique_ptr<ByteSource> source, std::size_t volume) {
  return Open({std::move(source), ""}, volume, 0);
}

DiskImageOpening OpenDiskImage(const std::string& path, std::size_t volume) {
  auto file = std::make_unique<ImageFileSource>(path);
  if (!file->ok()) {
    DiskImageOpening opening = Faulted(ImageFault::kCannotOpen);
    opening.systemError = file->error();
    return opening;
  }
  return Open({std::move(file), path}, volume, 0);
}

}  // namespace mirnovet
