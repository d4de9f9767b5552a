// Paths and command lines of the catalogue operations.
#include "catalogue/run_paths.h"

#include "platform/drives.h"

namespace mirnovet {

std::string HostPathFor(const Drives& drives, std::string_view dosPath) {
  const auto resolved = drives.Resolve(dosPath, ResolveMode::kCreate);
  return resolved ? resolved->hostPath : std::string();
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
