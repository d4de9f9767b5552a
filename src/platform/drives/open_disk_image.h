// Opening a disk image and telling its kind by its content: a FAT12/16/32
// volume (a floppy image, or one FAT partition of an MBR hard-disk image),
// an ISO 9660 CD-ROM (its newest session), and any of these in a container:
// gzip, ZIP, ImageDisk, Teledisk, dynamic VHD, raw CD sectors (.bin, .mdf,
// a CUE sheet's track, Nero).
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
// cannot be opened, kNotADiskImage when it is of no known kind, and says
// what the file is not when it is a container of a known kind holding no
// disk ("not a disk image: a ZIP file holding no image"). A CUE sheet opens
// the data track of the file it names beside it.
DiskImageOpening OpenDiskImage(const std::string& path, std::size_t volume = 0);

// The same over bytes from anywhere (tests, fuzzing); the image keeps
// `source` and reads from it as it goes.
DiskImageOpening OpenDiskImage(std::unique_ptr<ByteSource> source, std::size_t volume = 0);

}  // namespace mirnovet
