// The volume label of the file system mounted exactly at a host directory,
// where the system can tell it.
#pragma once

#include <optional>
#include <string>

namespace mirnovet {

// The label of the file system whose mount root is exactly `hostDir`;
// nullopt when no file system is mounted there, it has no label, or the
// label cannot be read (without libblkid: always nullopt).
std::optional<std::string> FileSystemLabel(const std::string& hostDir);

}  // namespace mirnovet
