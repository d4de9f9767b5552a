// The built-in "dir" command: the DOS directory listing of a drive and
// pattern, in its normal and its wide ("/w") form.
#pragma once

#include <string>
#include <string_view>

#include "platform/dos/output_spill.h"
#include "platform/drives/drives.h"
#include "platform/files/short_names.h"

namespace mirnovet {

// kNamesOnly is the normal form's lines cut after the name columns, with
// "<DIR>" where a directory's size would be: all that a reader of names
// and kinds takes, made without a look at each entry.
enum class DirForm { kNormal, kWide, kNamesOnly };

// The messages dir gives on the screen, in DOS's words.
inline constexpr std::string_view kInvalidDrive = "Invalid drive specification";
inline constexpr std::string_view kFileNotFound = "File not found";
// Followed by the drive letter: the drive is there, but holds no disk.
inline constexpr std::string_view kNotReadyReading = "Not ready reading drive ";
// Followed by why the rest of a damaged directory could not be read; the
// entries before the damage are listed.
inline constexpr std::string_view kDamagedDisk = "Damaged disk: ";

// True when the 8.3 name of `entry` matches the DOS wildcard `pattern`,
// case-insensitively. The pattern splits at its first dot into a name part
// (8 characters) and an extension part (3); in each, '?' matches any one
// character or the blank after a shorter name, and '*' fills the rest of its
// part with '?'. As in the dir command, a pattern without a dot matches any
// extension ("TOOLS" is "TOOLS.*", "*" is "*.*"); "TOOLS." matches only a
// name without extension.
bool MatchesPattern(std::string_view pattern, std::string_view shortBase,
                    std::string_view shortExt);
bool MatchesPattern(std::string_view pattern, const DirEntry& entry);

// True when `entry` matches one of the patterns of an include list, patterns
// joined by ';' ("*.ARC;*.ZIP"); a single pattern is a list of one. dir
// lists what matches any of them once, in its one order of names.
bool MatchesPatternList(std::string_view patterns, const DirEntry& entry);

// Lists what `argument` names ("" for the current directory of the current
// drive; "A:", "A:\GAMES", "A:\*.ARC", "TOOLS.ARC", ...): a directory lists
// all its entries, anything else is a pattern in its directory. The listing
// text, lines ended by CR LF, is appended to `out`. Returns the message for
// the screen, "" when there is none:
//   kInvalidDrive - the drive is not mapped (nothing is added);
//   kNotReadyReading and the letter - the drive holds no disk (nothing is
//                   added);
//   kDamagedDisk and why - the directory was read only up to damage (what
//                   was read is listed, with the summary);
//   kFileNotFound - no entry matches or the directory does not exist
//                   (only the four header lines are added);
//   the system's reason ("Permission denied", ...) - the directory exists
//                   but cannot be read (only the four header lines).
// With `spill`, `out` is handed on between lines as it fills; `readError`,
// when given, gets the code of why the directory could not be read (0).
std::string RunDir(const Drives& drives, std::string_view argument, DirForm form, std::string& out,
                   const OutputSpill* spill = nullptr, int* readError = nullptr);

}  // namespace mirnovet
