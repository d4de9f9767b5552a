// Fixed-column reading of the "dir" and "pkarc v" listings.
#include "catalogue/listing_parser.h"

#include "platform/base/ascii_case.h"
#include "platform/dos/arc_lister.h"

namespace mirnovet {
namespace {

// A field's place in a line: first column (1-based) and width.
struct Columns {
  std::size_t first;
  std::size_t count;
};

// The "dir" listing.
constexpr Columns kVolumeLabel{23, 11};
constexpr Columns kSummaryKeyword{11, 7};
constexpr Columns kArchiveName{1, 8};
constexpr Columns kArchiveExtension{10, 3};
constexpr std::string_view kSummaryLiteral = "File(s)";
constexpr Columns kDirectoryMark{14, 5};
constexpr std::string_view kDirectoryLiteral = "<DIR>";

// The "pkarc v" listing.
constexpr Columns kStartMarker{1, 8};
constexpr Columns kEndMarker{1, 4};
constexpr std::string_view kStartLiteral = "--------";
constexpr std::string_view kEndLiteral = "----";
constexpr Columns kEntryFileName{1, 12};
constexpr Columns kEntryColumns13to21{13, 9};
constexpr Columns kEntryColumns34to40{34, 7};
constexpr Columns kEntryColumns44to47{44, 4};
constexpr Columns kEntryDate{51, 8};
constexpr Columns kEntryTime{61, 8};

std::string_view Take(std::string_view line, Columns columns) {
  return ColumnText(line, columns.first, columns.count);
}

std::string TakeTrimmed(std::string_view line, Columns columns) {
  return std::string(TrimTrailingBlanks(Take(line, columns)));
}

}  // namespace

std::string_view ColumnText(std::string_view line, std::size_t firstColumn, std::size_t count) {
  const std::size_t offset = firstColumn - 1;
  if (offset >= line.size()) return {};
  return line.substr(offset, count);
}

std::string_view TrimTrailingBlanks(std::string_view text) {
  const std::size_t last = text.find_last_not_of(' ');
  return last == std::string_view::npos ? std::string_view{} : text.substr(0, last + 1);
}

std::string ParseVolumeLine(std::string_view line) {
  return TakeTrimmed(line, kVolumeLabel);
}

// string_view equality compares lengths first, so a line too short to hold the
// whole literal never passes the keyword and marker tests.
bool IsSummaryLine(std::string_view line) {
  return Take(line, kSummaryKeyword) == kSummaryLiteral;
}

ArchiveLine ParseArchiveLine(std::string_view line) {
  return {TakeTrimmed(line, kArchiveName), TakeTrimmed(line, kArchiveExtension)};
}

std::string CatalogueArchiveName(const ArchiveLine& archive) {
  if (archive.extension.empty() || UpperAscii(archive.extension) == "ARC") return archive.name;
  return archive.name + "." + archive.extension;
}

bool IsDirectoryLine(std::string_view line) {
  return Take(line, kDirectoryMark) == kDirectoryLiteral;
}

bool IsEntryListStart(std::string_view line) {
  return Take(line, kStartMarker) == kStartLiteral;
}

bool IsEntryListEnd(std::string_view line) {
  return Take(line, kEndMarker) == kEndLiteral;
}

ArchiveEntry ParseEntryLine(std::string_view line) {
  return {
      Take(line, kEntryFileName),      Take(line, kEntryColumns13to21),
      Take(line, kEntryColumns34to40), Take(line, kEntryColumns44to47),
      Take(line, kEntryDate),          Take(line, kEntryTime),
  };
}

// The lister's own words begin the line; nothing after them is read.
bool IsDamageLine(std::string_view line) {
  return line.starts_with(kArchiveDamagedAt);
}

bool IsNoArchiveLine(std::string_view line) {
  return line == kHoldsNoArchive;
}

bool IsPartOfSetLine(std::string_view line) {
  return line == kPartOfSet;
}

}  // namespace mirnovet
