// Where a file system keeps no notes with a file (no user extended
// attributes: ramfs, NFSv3, vfat), the catalogue's write note is kept in a
// small record file beside it, made and removed under the catalogue's
// lock. It follows the catalogue's own rules: never another user's file,
// never a link, never a FIFO or a device, and it names the catalogue it
// belongs to (device and inode), so that no other file's record is taken
// for this one's.
#pragma once

#include <string>
#include <string_view>

#include "platform/files/file_system.h"

namespace mirnovet {

// The record's name beside the catalogue at `catalogue`.
std::string NoteBesidePath(const std::string& catalogue);

// Puts `note` in the record of the catalogue `owner` (as Look gave it) at
// `catalogue`, making the record (0600) or replacing one of ours; 0, or the
// error code (EEXIST for a record that is not ours to replace).
int WriteNoteBeside(FileSystem& files, const std::string& catalogue, const EntryInfo& owner,
                    std::string_view note);
// The note in the record of that catalogue: 0, ENODATA when there is none
// or it is not ours (that one is left alone), or the error code.
int ReadNoteBeside(FileSystem& files, const std::string& catalogue, const EntryInfo& owner,
                   std::string& note);
// Removes the record when it is that catalogue's and ours.
void ClearNoteBeside(FileSystem& files, const std::string& catalogue, const EntryInfo& owner);

}  // namespace mirnovet
