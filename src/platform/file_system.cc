// What every file system shares: the reasons of its failures and its paths.
#include "platform/file_system.h"

#include <cstring>

namespace mirnovet {

std::string DescribeFileError(int error) {
  if (error == kWriteProtectError) return "Write protect error";
  return std::strerror(error);
}

std::string JoinPath(const std::string& dir, std::string_view name) {
  std::string path = dir;
  if (path.empty() || path.back() != '/') path += '/';
  return path.append(name);
}

}  // namespace mirnovet
