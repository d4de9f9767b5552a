// The volume label of the file system mounted exactly at a host directory,
// where the system can tell it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace mirnovet {

// The label of the file system whose mount root is exactly `hostDir`;
// nullopt when no file system is mounted there, it has no label, or the
// label cannot be read (without libblkid: always nullopt).
std::optional<std::string> FileSystemLabel(const std::string& hostDir);

// A label given by this machine (the environment, a file system), as DOS
// holds one: read as UTF-8 and written in code page 437, at most 11
// characters. A control character, a byte that is no UTF-8 and a character
// that code page 437 lacks each become "?".
std::string DosLabel(std::string_view text);

}  // namespace mirnovet
