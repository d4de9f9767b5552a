// The small queries of the file system: does a file open, does a directory
// exist, the current drive and directory, and RemoveChar. Results come back
// through out-arguments; truth values are -1 (true) and 0 (false).
#pragma once

#include <cstdint>
#include <string>

#include "platform/drives/drives.h"

namespace mirnovet {

// `name` is a DOS path with one NUL appended; it is read up to that NUL.
// result = -1 when the file can be opened for reading, else 0. A directory
// is not a file that opens.
void FileExists(const Drives& drives, const std::string& name, std::int16_t& result);

// `path` is a drive and path with one NUL appended. result = -1 when the
// directory can be made current, else 0. The current drive and the tested
// drive's current directory are saved first and put back afterwards.
void DirExists(Drives& drives, const std::string& path, std::int16_t& result);

// Writes the current drive's letter into the first character of `drive`.
void CurrentDrive(const Drives& drives, std::string& drive);

// Writes the current drive's current directory (no drive, no leading '\')
// NUL-terminated into the first 64 bytes of `buffer`; the bytes behind the
// NUL keep their values. Host names where they fit, else the 8.3 names.
void CurrentDirectory(const Drives& drives, std::string& buffer);

// Removes every occurrence of character[0] from `text` in place; the first
// newLength characters are the result, the rest of `text` is left over.
void RemoveChar(std::string& text, const std::string& character, int& newLength);

}  // namespace mirnovet
