// The 8.3 names of a host directory's entries, as "dir" shows them and as
// DOS paths name them: valid 8.3 names in upper case, stable BASE~N.EXT
// aliases for every other name.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files/file_system.h"

namespace mirnovet {

struct DirEntry {
  std::string shortBase;  // 1-8 characters, upper case
  std::string shortExt;   // 0-3 characters, upper case
  std::string hostName;
  bool isDirectory = false;
  std::uint64_t size = 0;
  std::time_t mtime = 0;
  std::optional<DosStamp> dosStamp;  // as the volume holds it, when it is a DOS one

  // "BASE.EXT", or "BASE" when the extension is empty.
  std::string ShortName() const;
};

// True when `name` is a DOS 8.3 name: 1-8 allowed characters, then optionally
// a dot and 1-3 allowed characters. Lower-case letters count as allowed;
// bytes of 128 and above do not (host names are UTF-8, not code page 437),
// unless `names` says they are a DOS volume's own.
enum class NameBytes : std::uint8_t { kHost, kDos };
bool IsValidShortName(std::string_view name, NameBytes names = NameBytes::kHost);

// Gives every entry its shortBase/shortExt from its hostName. Entries are
// taken in host byte order of their names, whatever order they come in, so
// the same set of names always gets the same aliases. A valid 8.3 name keeps
// its upper-cased self unless an earlier name (in byte order) already holds
// it; every other name gets BASE~N.EXT from its first allowed characters.
void AssignShortNames(std::vector<DirEntry>& entries, NameBytes names = NameBytes::kHost);

// Reads the directory `dir` of `files` (on the host: one readdir pass and
// one stat per entry). Dot-files are left out; a symbolic link that leads
// nowhere or loops is an empty file, and an entry that cannot be looked at
// at all is left out. The result is in byte order of the names, short
// names assigned. nullopt when the directory cannot be read, with the
// reason's code in `error` when it is given.
std::optional<std::vector<DirEntry>> ReadDirectory(FileSystem& files, const std::string& dir,
                                                   int* error = nullptr);

}  // namespace mirnovet
