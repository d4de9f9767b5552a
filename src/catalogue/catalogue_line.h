// The catalogue line: its eight fields, its layout ("LIST.COM    , TOOLS,
// UTILS 2,      1234,     987,   20, 02-15-88, 09:30:12" and CR LF), and
// the reading of such a line back into its fields.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace mirnovet {

// The fields of one catalogue line, viewed where they are held; a record is
// made to be formatted at once.
struct CatalogRecord {
  std::string_view fileName;     // ArchiveEntry::fileName, blanks kept
  std::string_view archiveName;  // CatalogueArchiveName
  std::string_view volumeLabel;  // ParseVolumeLine
  std::string_view columns13to21;
  std::string_view columns34to40;
  std::string_view columns44to47;
  std::string_view date;
  std::string_view time;
};

// The longest line the parsers' fields make, its line end not counted: a
// 12-column name, an archive's 8.3 name, an 11-character label.
inline constexpr std::size_t kLongestCatalogueLine = 85;

// What ends every catalogue line in the file.
inline constexpr std::string_view kCatalogueLineEnd = "\r\n";

// The eight fields in record order joined by ", ", without line ending.
// Fields are written unchanged: no quoting, and empty fields keep their
// separators. At most kLongestCatalogueLine characters when the fields come
// from the parsers.
//   LIST.COM    , TOOLS, UTILS 2,      1234,     987,   20, 02-15-88, 09:30:12
std::string FormatCatalogRecord(const CatalogRecord& record);
// The same text appended to `out`, for a writer that gathers many lines.
void AppendCatalogRecord(const CatalogRecord& record, std::string& out);

// The bytes the record's line takes in the file, its line end included.
std::size_t CatalogueLineBytes(const CatalogRecord& record);

// Whether `piece` could be the beginning of a line that a run writes: the
// lister shows every member name in 12 columns without control characters,
// and ", " follows it.
bool CouldBeginCatalogueLine(std::string_view piece);

// The fields of a catalogue line (without its line end), as views into it.
// The fields are taken from the right: the five after the label come from
// numbers and stamps, and the archive name from an 8.3 name, none of which
// holds ", ". A line that does not split into exactly eight fields (too
// few, or a file name or label that holds ", " itself) gives nullopt.
std::optional<CatalogRecord> ParseCatalogueLine(std::string_view line);

}  // namespace mirnovet
