// A stored path's directory, told by its identity (device and inode, or a
// disk image's directory node) on the file system of its drive.
#include "screen/chosen_directory.h"

#include "platform/drives/drives.h"

namespace mirnovet {
namespace {

// A bare drive names its root.
std::string DirectoryPath(std::string_view dosPath) {
  std::string path(dosPath);
  if (path.size() == 2 && path[1] == ':') path.push_back('\\');
  return path;
}

}  // namespace

std::optional<ChosenDirectory> IdentifyDirectory(const Drives& drives, std::string_view dosPath,
                                                 ChosenDirectory::By by) {
  const std::optional<ResolvedPath> resolved = drives.Resolve(DirectoryPath(dosPath));
  if (!resolved) return std::nullopt;
  EntryInfo info;
  if (resolved->files->LookUp(resolved->hostPath, info, FileSystem::Links::kFollow) != 0 ||
      info.kind != EntryKind::kDirectory) {
    return std::nullopt;
  }
  return ChosenDirectory{by,
                         resolved->files,
                         drives.DiskName(resolved->drive),
                         drives.DiskInsertion(resolved->drive),
                         info.device,
                         info.inode,
                         info.born};
}

std::string DirectoryDrift(const Drives& drives, std::string_view dosPath,
                           const std::optional<ChosenDirectory>& chosen) {
  if (!chosen) return "";
  const char drive = drives.DriveOf(dosPath);
  if (drive == '\0' || drives.Files(drive) != chosen->files ||
      drives.DiskName(drive) != chosen->disk || drives.DiskInsertion(drive) != chosen->insertion) {
    return "";  // another disk: the path is taken on it as DOS would
  }
  const std::optional<ChosenDirectory> now = IdentifyDirectory(drives, dosPath, chosen->by);
  // A directory deleted and made anew may get the same inode number, but
  // not the same birth.
  if (now && now->device == chosen->device && now->inode == chosen->inode &&
      now->born == chosen->born) {
    return "";
  }
  return std::string(chosen->by == ChosenDirectory::By::kSetup ? kNoLongerChosenInSetup
                                                               : kNoLongerStartDirectory);
}

}  // namespace mirnovet
