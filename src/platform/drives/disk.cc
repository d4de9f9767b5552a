// A directory is the host's file system at that directory; a regular file
// or a block device is opened as a disk image and told by its content,
// whatever its name.
#include "platform/drives/disk.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/drives/image_file_system.h"
#include "platform/drives/open_disk_image.h"
#include "platform/files/host_file_system.h"
#include "platform/files/volume_label.h"
#include "platform/images/image_file_source.h"

namespace mirnovet {

Disk OpenCountedDisk(const std::string& hostPath, std::string& error, std::size_t volume) {
  std::error_code failure;
  std::string path = std::filesystem::absolute(hostPath, failure).lexically_normal().string();
  if (failure) path = hostPath;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  struct stat info {};
  Disk disk;
  if (::stat(path.c_str(), &info) != 0) {
    error = std::strerror(errno);
    return disk;
  }
  disk.name = std::filesystem::path(path).filename().string();
  if (S_ISDIR(info.st_mode)) {
    // The host's file system lives as long as the program: the pointer
    // shares no ownership of it.
    disk.files = std::shared_ptr<FileSystem>(std::shared_ptr<FileSystem>{}, &HostFileSystem());
    disk.root = path;
    if (auto label = FileSystemLabel(path)) disk.label = DosLabel(*label);
    return disk;
  }
  if (!ImageFileSource::ReadsAsImage(info.st_mode)) {
    error = kNoDisk;
    return disk;
  }
  DiskImageOpening opening = OpenDiskImage(path, volume);
  disk.volume = volume;
  disk.volumes = opening.volumes;
  if (opening.image == nullptr) {
    // The kind of file the drives speak of is a directory or an image.
    error = opening.fault == ImageFault::kUnknownKind ? std::string(kNoDisk)
                                                      : DescribeImageFault(opening);
    return disk;
  }
  disk.label = opening.image->Label();
  disk.files = std::make_shared<ImageFileSystem>(std::move(opening.image));
  disk.root = "/";
  return disk;
}

std::optional<Disk> OpenDisk(const std::string& hostPath, std::string& error, std::size_t volume) {
  Disk disk = OpenCountedDisk(hostPath, error, volume);
  if (disk.files == nullptr) return std::nullopt;
  return disk;
}

}  // namespace mirnovet
