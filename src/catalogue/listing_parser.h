// Fixed-column reading of the two listings the cataloguing run consumes: the
// "dir" listing and the "pkarc v" listing (the line they make is in
// catalogue_line.h). Pure text handling: nothing is converted, nothing is
// padded.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace mirnovet {

// Column numbers are 1-based; a range "a-b" is inclusive.

// The characters of `line` from `firstColumn` (1 or more) on, at most `count`
// of them. A line that ends earlier yields what it has, possibly nothing.
std::string_view ColumnText(std::string_view line, std::size_t firstColumn, std::size_t count);

// `text` without its trailing blanks (code 32 only; tabs, CR and leading or
// inner blanks stay).
std::string_view TrimTrailingBlanks(std::string_view text);

// --- The "dir" listing -------------------------------------------------------
//
//  Volume in drive A is UTILS 2              line 2: the label from column 23
// TOOLS    ARC     12345   2-15-88   9:30a    an archive: name 1-8, extension 10-12
//         1 File(s)  362496 bytes free       the summary: "File(s)" in 11-17
//
// Lines 1, 3 and 4 carry nothing that is taken.

// The volume label of the listing's second line: columns 23-33 without
// trailing blanks; empty when the line is shorter than 23 characters.
std::string ParseVolumeLine(std::string_view line);

// True when columns 11-17 hold exactly "File(s)" (case counts).
bool IsSummaryLine(std::string_view line);

struct ArchiveLine {
  std::string name;       // columns 1-8, trailing blanks removed
  std::string extension;  // columns 10-12, trailing blanks removed
};

// The archive named by a listing line that is not a summary line. Column 9
// and everything from column 13 on are not looked at.
ArchiveLine ParseArchiveLine(std::string_view line);

// The archive's field in its members' catalogue lines and its "Archive:"
// line in the run window: a *.ARC file's base name ("TOOLS"), as it has
// always been; any other's name with its extension ("TOOLS.ZIP"), so that
// TOOLS.ARC and TOOLS.ZIP are told apart.
std::string CatalogueArchiveName(const ArchiveLine& archive);

// True when a listing line names a directory: "<DIR>" in columns 14-18
// where a file has its size. Its name is read as an archive line's.
bool IsDirectoryLine(std::string_view line);

// --- The "pkarc v" listing ---------------------------------------------------
//
// After the header lines, a start marker, the entries, an end marker:
// --------  ...                                  columns 1-8 hyphens
// LIST.COM         1234  Crunched      987     20%  02-15-88  09:30:12  1A2B
// ----  ...                                      columns 1-4 hyphens
//
// Of an entry line, columns 22-33, 41-43, 48-50, 59-60 and 69 on are not taken.

// True when columns 1-8 are "--------". Such a line also passes
// IsEntryListEnd, so once the entries have begun it ends them.
bool IsEntryListStart(std::string_view line);

// True when columns 1-4 are "----". Test this before ParseEntryLine: a line
// that passes is never an entry.
bool IsEntryListEnd(std::string_view line);

// The fields of one entry line, each its columns untrimmed, as views into
// the line: they are valid while the line is. The three middle fields are
// carried without interpretation (our lister puts the original size, the
// compressed size and the savings percentage there).
struct ArchiveEntry {
  std::string_view fileName;       // columns 1-12
  std::string_view columns13to21;  // columns 13-21
  std::string_view columns34to40;  // columns 34-40
  std::string_view columns44to47;  // columns 44-47
  std::string_view date;           // columns 51-58
  std::string_view time;           // columns 61-68
};

// Short lines give short or empty fields; never fails.
ArchiveEntry ParseEntryLine(std::string_view line);

// True for the line after the end marker that says where the archive is
// damaged: "Archive damaged at byte 33: member name without NUL".
bool IsDamageLine(std::string_view line);

// True for the line after the end marker that says the file holds no
// archive (a program that is only a program).
bool IsNoArchiveLine(std::string_view line);

// True for the line after the end marker that says the archive is a
// volume of a multi-volume set whose other volumes are elsewhere.
bool IsPartOfSetLine(std::string_view line);

}  // namespace mirnovet
