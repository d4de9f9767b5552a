// Paths and command lines of the catalogue operations.
#include "catalogue/run_paths.h"

#include <cerrno>

#include "platform/drives.h"
#include "platform/exit_cleanup.h"

namespace mirnovet {

RunFile RunFileFor(const Drives& drives, std::string_view dosPath) {
  auto resolved = drives.Resolve(dosPath, ResolveMode::kCreate);
  if (!resolved) return {};
  return {resolved->files, std::move(resolved->hostPath)};
}

int RunFile::Remove() const {
  if (files == nullptr) return 0;
  const int error = files->Remove(path);
  return error == ENOENT ? 0 : error;
}

void RunFile::RegisterTemporary() const {
  if (files != nullptr && files->HoldsHostPaths()) RegisterTemporaryFile(path);
}

void RunFile::UnregisterTemporary() const {
  if (files != nullptr && files->HoldsHostPaths()) UnregisterTemporaryFile(path);
}

std::string JoinDosPath(std::string_view directory, std::string_view name) {
  std::string path(directory);
  if (path.empty() || path.back() != '\\') path.push_back('\\');
  path.append(name);
  return path;
}

RunPaths RunPaths::For(const Settings& settings) {
  return RunPaths{settings.archivePath, JoinDosPath(settings.temporaryPath, "temp0.$$$"),
                  JoinDosPath(settings.temporaryPath, "temp1.$$$"),
                  JoinDosPath(settings.catalogPath, settings.catalogFileName)};
}

std::string RunPaths::DirectoryCommand() const {
  return "dir " + JoinDosPath(archivePath, "*.ARC") + ">" + directoryListing;
}

std::string RunPaths::WideDirectoryCommand(std::string_view pattern) const {
  return "dir " + JoinDosPath(archivePath, pattern) + " /w >" + directoryListing;
}

std::string RunPaths::ArchiverCommand(std::string_view name, std::string_view extension) const {
  std::string archive(name);
  archive.push_back('.');
  archive.append(extension);
  return "pkarc v " + JoinDosPath(archivePath, archive) + ">" + archiverListing;
}

}  // namespace mirnovet
