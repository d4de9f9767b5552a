// Opening a disk image and telling its kind by its content: a FAT12/16/32
// volume (a floppy image, or one FAT partition of an MBR hard-disk image),
// an ISO 9660 CD-ROM (its newest session), and any of these in a container:
// gzip, ZIP, ImageDisk, Teledisk, dynamic VHD, raw CD sectors (.bin, .mdf,
// a CUE sheet's track, Nero).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/images/disk_image.h"

namespace mirnovet {

// Why an image gives no disk.
enum class ImageFault : std::uint8_t {
  kNone,
  kCannotOpen,    // the file cannot be opened: `systemError` says why
  kUnknownKind,   // its content is of no known kind
  kNoSuchVolume,  // the volume asked for is past the image's last
  kRefused,       // of a known kind, but it yields no disk: `reason` says why
};

// What opening an image gives: the image, or the fault that kept it. An
// image of a hard disk holds one volume per FAT partition, in DOS's order
// (primary, then logical); every other kind holds one. `volumes` says how
// many the image holds, also when `image` is the first of them.
struct DiskImageOpening {
  std::unique_ptr<DiskImage> image;
  ImageFault fault = ImageFault::kNone;
  int systemError = 0;  // kCannotOpen: the errno
  std::string reason;   // kRefused: the reader's words ("not a disk image: a ZIP file ...")
  std::size_t volumes = 1;
};

// The fault as people read it: the system's message, "not a disk image of
// a known kind", "no such volume on the disk", or the reader's reason.
std::string DescribeImageFault(const DiskImageOpening& opening);

// Opens the image file at `path` read-only, without changing its times, and
// tells its kind by its content; `volume` picks one of a hard disk's
// volumes (0 is the first). A container of a known kind holding no disk is
// refused with what the file is not ("not a disk image: a ZIP file holding
// no image"). A CUE sheet opens the data track of the file it names beside
// it.
DiskImageOpening OpenDiskImage(const std::string& path, std::size_t volume = 0);

// The same over bytes from anywhere (tests, fuzzing); the image keeps
// `source` and reads from it as it goes.
DiskImageOpening OpenDiskImage(std::unique_ptr<ByteSource> source, std::size_t volume = 0);

}  // namespace mirnovet
