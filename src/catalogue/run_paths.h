// The DOS paths and command lines of a listing or a cataloguing run, built
// from the Settings by plain concatenation.
#pragma once

#include <string>
#include <string_view>

#include "screen/app.h"

namespace mirnovet {

class Drives;

// The host path of a file to be read or made at a DOS path; "" when the path
// leads nowhere (a drive that is not ready, a missing directory).
std::string HostPathFor(const Drives& drives, std::string_view dosPath);

// Joins a directory setting and a name with one backslash. A setting at a
// drive root ("C:\") already ends in one, and no second is added.
std::string JoinDosPath(std::string_view directory, std::string_view name);

struct RunPaths {
  static RunPaths For(const Settings& settings);

  std::string archivePath;
  std::string directoryListing;  // temporary path + \temp0.$$$
  std::string archiverListing;   // temporary path + \temp1.$$$
  std::string catalogue;         // catalogue path + \ + catalogue file name

  // dir A:\*.ARC>C:\CAT\temp0.$$$
  std::string DirectoryCommand() const;
  // dir A:\*.arc /w >C:\CAT\temp0.$$$
  std::string WideDirectoryCommand(std::string_view pattern) const;
  // pkarc v A:\TOOLS.ARC>C:\CAT\temp1.$$$
  std::string ArchiverCommand(std::string_view name, std::string_view extension) const;
};

}  // namespace mirnovet
