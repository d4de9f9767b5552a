// Telling an image's kind by its content: first the containers that hold a
// disk (compressed, zipped, recorded track by track, in VHD blocks, as raw
// CD sectors), whose disk is then told in turn; then the disks themselves.
#include "platform/drives/open_disk_image.h"

#include <array>
#include <cstring>

#include "platform/base/shifted_byte_source.h"
#include "platform/drives/image_containers.h"
#include "platform/drives/unread_kinds.h"
#include "platform/drives/unread_partition.h"
#include "platform/fat/fat_image.h"
#include "platform/fat/partition_table.h"
#include "platform/fat/stand_in_boot_sector.h"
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

DiskImageOpening NoSuchVolume(std::size_t volumes) {
  DiskImageOpening opening = Faulted(ImageFault::kNoSuchVolume);
  opening.volumes = volumes;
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

// Every partition of the table is one of the disk's volumes, also one
// that gives none (another file system, a damaged boot sector): that one
// is refused with its reason and still counted, so the others keep their
// numbers.
DiskImageOpening OpenPartition(std::unique_ptr<ByteSource>& source,
                               const std::vector<Partition>& partitions, std::size_t volume) {
  if (volume >= partitions.size()) return NoSuchVolume(partitions.size());
  const Partition& partition = partitions[volume];
  DiskImageOpening opening;
  if (FatVolumeAt(*source, partition.offset)) {
    opening.image = FatImage::Open(source, partition.offset);
  }
  if (!opening.image) opening = Refused(UnreadPartition(*source, partition));
  opening.volumes = partitions.size();
  return opening;
}

// The disks themselves: a FAT volume (a floppy, or a partition on its
// own), an ISO 9660 CD, or a hard disk's FAT partitions.
DiskImageOpening OpenVolume(std::unique_ptr<ByteSource> source, std::size_t volume) {
  DiskImageOpening opening;
  if (auto patched = WithStandInBootSector(source)) source = std::move(patched);
  // A FAT boot sector at the start is a floppy (or a partition on its own).
  // An ISO's first 32 KiB are its system area, which a hybrid image fills
  // with a partition table: so the ISO comes before the partitions.
  if (auto fat = FatImage::Open(source, 0)) {
    if (volume > 0) return NoSuchVolume(1);
    opening.image = std::move(fat);
    return opening;
  }
  if (auto iso = Iso9660Image::Open(source)) {
    if (volume > 0) return NoSuchVolume(1);
    opening.image = std::move(iso);
    return opening;
  }
  const std::vector<Partition> partitions = ReadPartitionTable(*source);
  if (partitions.empty()) {
    if (const auto kind = UnreadKind(*source)) return Refused(std::string(*kind));
    return Faulted(ImageFault::kUnknownKind);
  }
  return OpenPartition(source, partitions, volume);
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

// What the files of an archive are as disks.
struct HeldDisks {
  std::size_t imageVolumes = 0;            // of the files that are disk images
  DiskImageOpening chosen;                 // the volume asked for, when among those
  std::vector<DiskImageOpening> refusals;  // files of a known kind that yield no disk
  std::vector<std::string> refusedNames;
};

// One file of an archive, opened at the volume asked for when that lies in
// it, else at its first just to count its volumes.
void AddHeldFile(HeldDisks& disks, Unwrapped unpacked, const std::string& name, std::size_t volume,
                 int depth) {
  const bool asked = volume >= disks.imageVolumes && disks.chosen.fault == ImageFault::kNone &&
                     !disks.chosen.image;
  DiskImageOpening inner =
      unpacked.status == UnwrapStatus::kDisk
          ? Open({std::move(unpacked.disk), ""}, asked ? volume - disks.imageVolumes : 0, depth + 1)
          : Refused(std::move(unpacked.error));
  if (inner.fault == ImageFault::kUnknownKind) return;  // a description, a text: passed over
  if (inner.image || inner.fault == ImageFault::kNoSuchVolume) {
    if (asked && inner.image) disks.chosen = std::move(inner);
    disks.imageVolumes += inner.volumes;
    return;
  }
  disks.refusals.push_back(std::move(inner));
  disks.refusedNames.push_back(name);
}

// Each of an archive's files that is a disk image is a disk (as many as
// it holds volumes), in the archive's order; then each that is of a known
// kind but yields no disk is one that is refused in its turn, named. Files
// of no known kind (a description) are passed over. An archive holding no
// image at all is refused with the first reason, as a disk of its own.
DiskImageOpening OpenHeldFiles(HeldFiles& files, const ImageContainer& container,
                               std::size_t volume, int depth) {
  HeldDisks disks;
  for (std::size_t i = 0; i < files.Count(); ++i) {
    AddHeldFile(disks, files.Unpack(i), files.Name(i), volume, depth);
  }
  if (disks.imageVolumes == 0) {
    if (disks.refusals.empty()) return Refused(std::string(container.holdingNoDisk));
    return std::move(disks.refusals.front());
  }
  DiskImageOpening chosen = std::move(disks.chosen);
  if (!chosen.image) {
    // The volume asked for lies past the images' volumes.
    const std::size_t refused = volume - disks.imageVolumes;
    chosen = refused < disks.refusals.size() ? Refused(disks.refusedNames[refused] + ": " +
                                                       DescribeImageFault(disks.refusals[refused]))
                                             : Faulted(ImageFault::kNoSuchVolume);
  }
  chosen.volumes = disks.imageVolumes + disks.refusals.size();
  return chosen;
}

DiskImageOpening OpenUnwrapped(Unwrapped unwrapped, const ImageContainer& container,
                               std::size_t volume, int depth) {
  switch (unwrapped.status) {
    case UnwrapStatus::kDisk:
      return OpenHeld(std::move(unwrapped.disk), container, volume, depth);
    case UnwrapStatus::kFiles:
      return OpenHeldFiles(*unwrapped.files, container, volume, depth);
    case UnwrapStatus::kNotItsKind:
    case UnwrapStatus::kRefused:
      break;
  }
  return Refused(std::move(unwrapped.error));
}

// Whether a disk taken out of a container shows at its start what volume it
// is: a FAT boot sector (or a DOS 1.x FAT that stands for one), an ISO 9660
// volume descriptor at 32 KiB, an MBR partition table. No container told
// by its start starts so; those told by their end (a VHD's footer, a Nero
// image's) would have a compressed disk unpacked whole just to be looked
// for.
bool StartShowsVolume(ByteSource& source) {
  std::array<std::uint8_t, 6> descriptor{};
  if (FatVolumeAt(source, 0) ||
      (source.Size() >= 16 * 2048 + 2048 && source.ReadAt(16 * 2048, descriptor) &&
       std::memcmp(descriptor.data() + 1, "CD001", 5) == 0)) {
    return true;
  }
  std::unique_ptr<ByteSource> view = std::make_unique<ShiftedByteSource>(source, 0);
  return WithStandInBootSector(view) != nullptr || !ReadPartitionTable(source).empty();
}

DiskImageOpening Open(ImageFile file, std::size_t volume, int depth) {
  if (file.bytes->Size() == 0) return Faulted(ImageFault::kUnknownKind);
  if (depth < kMaxNesting) {
    const bool shown = depth > 0 && StartShowsVolume(*file.bytes);
    for (const ImageContainer& container : ImageContainers()) {
      if (shown && container.mark == ContainerMark::kAtEnd) continue;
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
