// The ARC lister behind "pkarc v": reads an archive's member headers (no
// member is decompressed) and writes the verbose listing in fixed columns.
#pragma once

#include <string>
#include <string_view>

namespace mirnovet {

// How the line after the end marker begins when the archive is damaged:
// "Archive damaged at byte 33: member name without NUL".
inline constexpr std::string_view kArchiveDamagedAt = "Archive damaged at byte ";

// Appends the verbose listing of the archive at `hostPath` to `out`.
// `shownName` is the archive's name as the command line gave it, for the
// listing's header. Never fails: an archive that cannot be read gives a
// listing without markers and a line that says why.
// `knownMode`, when not 0, is the file's st_mode from a lookup just made.
void WriteArcListing(const std::string& hostPath, std::string_view shownName, std::string& out,
                     unsigned knownMode = 0);

}  // namespace mirnovet
