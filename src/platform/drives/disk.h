// What a drive can hold: a directory of this machine or a disk image, opened
// once at start and kept while the program runs.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "platform/files/file_system.h"

namespace mirnovet {

struct Disk {
  std::shared_ptr<FileSystem> files;  // the host's, or the image's own
  std::string root;                   // the drive's root in `files`
  std::string name;                   // the file name of the image or directory, for the screen
  std::optional<std::string> label;   // as DOS holds one; nullopt: no label
  // A hard-disk image holds several disks, one per FAT partition: this is
  // the `volume`th (from 0) of `volumes`. A directory or any other image
  // holds one.
  std::size_t volume = 0;
  std::size_t volumes = 1;
};

// The reason given for a path that is neither a directory nor an image.
inline constexpr std::string_view kNoDisk = "neither a directory nor a disk image of a known kind";

// The directory or disk image at `hostPath` (made absolute); nullopt with
// the reason in `error` when it is neither, or cannot be opened. An image is
// only ever read, and its times are left as they were.
// `volume` picks one of a hard-disk image's disks.
std::optional<Disk> OpenDisk(const std::string& hostPath, std::string& error,
                             std::size_t volume = 0);

// The same, where a disk that cannot be opened still comes back, without
// files: the reason in `error`, and `volumes` how many the image holds (a
// hard disk with one unreadable partition still has the others).
Disk OpenCountedDisk(const std::string& hostPath, std::string& error, std::size_t volume);

}  // namespace mirnovet
