// Opening a disk image and telling its kind by its content: a FAT12/16/32
// volume (a floppy image, or the first FAT partition of an MBR hard-disk
// image) or an ISO 9660 CD-ROM.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "platform/images/disk_image.h"

namespace mirnovet {

// What opening an image gives: the image, or the reason there is none.
// An image of a hard disk holds one volume per FAT partition, in DOS's
// order (primary, then logical); every other kind holds one. `volumes` says
// how many the image holds, also when `image` is the first of them.
struct DiskImageOpening {
  std::unique_ptr<DiskImage> image;
  std::string error;
  std::size_t volumes = 1;
};

// The message for a file whose content is none of the kinds above.
inline constexpr std::string_view kNotADiskImage = "not a disk image of a known kind";

// Opens the image file at `path` read-only, without changing its times, and
// tells its kind by its content; `volume` picks one of a hard disk's
// volumes (0 is the first). `error` is the system's reason when the file
// cannot be opened, kNotADiskImage when it holds no known kind.
DiskImageOpening OpenDiskImage(const std::string& path, std::size_t volume = 0);

// The same over bytes from anywhere (tests, fuzzing); the image keeps
// `source` and reads from it as it goes.
DiskImageOpening OpenDiskImage(std::unique_ptr<ByteSource> source, std::size_t volume = 0);

}  // namespace mirnovet
