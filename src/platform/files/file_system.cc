// What every file system shares: the reasons of its failures and its paths.
#include "platform/files/file_system.h"

#include <cerrno>
#include <cstring>

namespace mirnovet {

std::string DescribeFileError(int error) {
  if (error == kWriteProtectError) return "Write protect error";
  return std::strerror(error);
}

// A file system that lists a directory whole hands it on from there.
int FileSystem::ForEachEntry(const std::string& path,
                             const std::function<void(DirectoryItem&&)>& each, EntryDetail) {
  std::vector<DirectoryItem> items;
  const int failure = ListDirectory(path, items);
  for (DirectoryItem& item : items) each(std::move(item));
  return failure;
}

// A file system without links of its own (a disk image) needs no more than
// a look before the open; the host and the memory one do it in one step.
std::unique_ptr<WriteHandle> FileSystem::OpenOwnForWriting(const std::string& path,
                                                           Creation creation, Placement placement,
                                                           int& error, bool& made,
                                                           std::uint32_t mode) {
  EntryInfo info;
  const int looked = LookUp(path, info, Links::kKeep);
  if (looked == 0 && info.kind == EntryKind::kSymbolicLink) {
    error = ELOOP;
    return nullptr;
  }
  made = looked == ENOENT && creation == Creation::kCreate;
  return OpenForWriting(path, creation, placement, error, mode);
}

std::string JoinPath(const std::string& dir, std::string_view name) {
  std::string path = dir;
  if (path.empty() || path.back() != '/') path += '/';
  return path.append(name);
}

}  // namespace mirnovet
