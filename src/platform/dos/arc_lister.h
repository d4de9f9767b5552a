// The ARC lister behind "pkarc v": reads an archive's member headers (no
// member is decompressed) and writes the verbose listing in fixed columns.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/archive_members/archive_member.h"
#include "platform/archives/archive_formats.h"
#include "platform/dos/output_spill.h"
#include "platform/files/file_system.h"

namespace mirnovet {

// How the line after the end marker begins when the archive is damaged:
// "Archive damaged at byte 33: member name without NUL".
inline constexpr std::string_view kArchiveDamagedAt = "Archive damaged at byte ";

// The line after the end marker of a volume of a multi-volume set whose
// other volumes are not beside it (each on a floppy of its own): it is
// listed as the piece it is, and is neither damaged nor any other archive.
inline constexpr std::string_view kPartOfSet =
    "Part of a multi-volume set: its other volumes are not in this directory";

// The line after the end marker of a file that holds no archive and is
// none (a program that is only a program): no members, nothing wrong, and
// no archive to count.
inline constexpr std::string_view kHoldsNoArchive = "The file holds no archive";

// What kept a listing from being whole, as a value for its callers: the
// listing's text says the same to a person.
enum class ListingProblem : std::uint8_t {
  kNone,
  kCannotOpen,    // missing, unreadable, or no regular file
  kNotAnArchive,  // empty, or in none of the formats read
  kDamaged,       // listed up to the damage
};

struct ListingResult {
  ListingProblem problem = ListingProblem::kNone;
  // Why, in words: the system's reason, what the file is instead, or what
  // is wrong at the damage ("header cut short by the end of the file").
  std::string detail;
  std::uint64_t damageOffset = 0;  // for kDamaged: the byte where it is
};

// Appends the verbose listing of the archive at `path` in `files` to `out`.
// `shownName` is the archive's name as the command line gave it, for the
// listing's header. Never fails: an archive that cannot be read gives a
// listing without markers and a line that says why, and the same as the
// value returned.
// `knownKind`, when given, is what a lookup just made found at `path`.
// With `spill`, `out` is handed on between member lines as it fills, so
// that an archive of any number of members is listed in little memory.
// With `formats` other than the default (ARC alone), the archive is read
// for what its content is, ARC, ZIP, LZH, ARJ or ZOO, and listed in the
// same columns; with the default, only as an ARC archive.
// With `members`, each member is handed to it as it is found instead of
// being written as a line, and the listing holds only what a reader of it
// then needs: its two markers and the lines after them that say where it
// is damaged or that it is part of a set, or its "Cannot list" line (no
// header, no totals).
ListingResult WriteArcListing(FileSystem& files, const std::string& path,
                              std::string_view shownName, std::string& out,
                              std::optional<EntryKind> knownKind = std::nullopt,
                              const OutputSpill* spill = nullptr, ArchiveFormats formats = {},
                              ArchiveMemberSink* members = nullptr);

}  // namespace mirnovet
