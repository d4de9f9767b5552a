// libFuzzer target: reads arbitrary bytes as the two listings the cataloguing
// run consumes, as the run does, and aborts if a field outgrows its columns.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "catalogue/catalogue_line.h"
#include "catalogue/listing_parser.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

// The "dir" part: the label from line 2, then archive lines until a summary.
void ReadDirectoryListing(std::string_view line, int number, std::string& label) {
  if (number == 2) {
    label = mirnovet::ParseVolumeLine(line);
    Check(label.size() <= 11 && (label.empty() || label.back() != ' '));
    return;
  }
  if (mirnovet::IsSummaryLine(line)) {
    Check(line.substr(10, 7) == "File(s)");
    return;
  }
  const mirnovet::ArchiveLine archive = mirnovet::ParseArchiveLine(line);
  Check(archive.name.size() <= 8 && archive.extension.size() <= 3);
}

// The "pkarc v" part: an entry line becomes a catalogue line.
void ReadEntryLine(std::string_view line, const std::string& label) {
  if (mirnovet::IsEntryListStart(line)) Check(mirnovet::IsEntryListEnd(line));
  if (mirnovet::IsEntryListEnd(line)) return;
  const mirnovet::ArchiveEntry entry = mirnovet::ParseEntryLine(line);
  Check(entry.fileName.size() <= 12 && entry.columns13to21.size() <= 9 &&
        entry.columns34to40.size() <= 7 && entry.columns44to47.size() <= 4 &&
        entry.date.size() <= 8 && entry.time.size() <= 8);
  const mirnovet::ArchiveLine archive = mirnovet::ParseArchiveLine(line);
  const std::string record = mirnovet::FormatCatalogRecord(
      {entry.fileName, archive.name, label, entry.columns13to21, entry.columns34to40,
       entry.columns44to47, entry.date, entry.time});
  Check(record.size() <= 81);
  Check(record.starts_with(std::string(entry.fileName) + ", "));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string label;
  int number = 0;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    text.remove_prefix(end == text.size() ? end : end + 1);
    ++number;
    ReadDirectoryListing(line, number, label);
    ReadEntryLine(line, label);
    for (std::size_t column = 1; column <= line.size() + 2; column += 7) {
      Check(mirnovet::ColumnText(line, column, 5).size() <= 5);
    }
    const std::string_view trimmed = mirnovet::TrimTrailingBlanks(line);
    Check(line.starts_with(trimmed) && (trimmed.empty() || trimmed.back() != ' '));
  }
  return 0;
}
