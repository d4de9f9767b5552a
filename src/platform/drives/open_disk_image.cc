// Telling an image's kind by its content.
#include "platform/drives/open_disk_image.h"

#include <cstring>

#include "platform/fat/fat_image.h"
#include "platform/fat/tsk_image.h"
#include "platform/fat/tsk_library.h"
#include "platform/images/image_file_source.h"
#include "platform/iso9660/iso9660_image.h"

namespace mirnovet {

DiskImageOpening OpenDiskImage(std::unique_ptr<ByteSource> source, std::size_t volume) {
  DiskImageOpening opening;
  if (volume > 0) {
    opening.error = "no such volume on the disk";
    return opening;
  }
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
  // No FAT volume could be looked for without the library: say so.
  std::string unloaded;
  opening.error = LoadTskLibrary(unloaded) ? std::string(kNotADiskImage) : unloaded;
  return opening;
}

DiskImageOpening OpenDiskImage(const std::string& path, std::size_t volume) {
  auto file = std::make_unique<ImageFileSource>(path);
  if (!file->ok()) {
    DiskImageOpening opening;
    opening.error = std::strerror(file->error());
    return opening;
  }
  return OpenDiskImage(std::unique_ptr<ByteSource>(std::move(file)), volume);
}

}  // namespace mirnovet
