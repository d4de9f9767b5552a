// The layout of a catalogue line, and its reading back.
#include "catalogue/catalogue_line.h"

#include <algorithm>
#include <iterator>

namespace mirnovet {
namespace {

constexpr std::string_view kFieldSeparator = ", ";
// Eight fields take seven separators. CatalogueLineBytes relies on this number, while
// AppendCatalogRecord derives its own from its array, so a new field must change both.
constexpr std::size_t kSeparators = 7;

// Cuts the last field off `rest`: false when no separator is left.
bool TakeLastField(std::string_view& rest, std::string_view& field) {
  // The search runs from the right and takes one blank per separator, so of ",      1234" the
  // field keeps the five further blanks.
  const std::size_t separator = rest.rfind(kFieldSeparator);
  if (separator == std::string_view::npos) return false;
  field = rest.substr(separator + kFieldSeparator.size());
  rest = rest.substr(0, separator);
  return true;
}

}  // namespace

void AppendCatalogRecord(const CatalogRecord& record, std::string& out) {
  const std::string_view fields[] = {
      record.fileName,      record.archiveName,   record.volumeLabel, record.columns13to21,
      record.columns34to40, record.columns44to47, record.date,        record.time,
  };
  // One growth of `out` for the whole line, then plain copies: a run
  // formats a line per archived file.
  std::size_t length = (std::size(fields) - 1) * kFieldSeparator.size();
  for (const std::string_view field : fields) length += field.size();
  // Text already in `out` stays in front. The fields must not view into `out`, since the resize
  // may move its buffer.
  const std::size_t start = out.size();
  out.resize(start + length);
  char* at = out.data() + start;
  at = std::copy(fields[0].begin(), fields[0].end(), at);
  for (std::size_t i = 1; i < std::size(fields); ++i) {
    at = std::copy(kFieldSeparator.begin(), kFieldSeparator.end(), at);
    at = std::copy(fields[i].begin(), fields[i].end(), at);
  }
}

std::string FormatCatalogRecord(const CatalogRecord& record) {
  std::string line;
  line.reserve(96);  // more than kLongestCatalogueLine
  AppendCatalogRecord(record, line);
  return line;
}

std::size_t CatalogueLineBytes(const CatalogRecord& record) {
  return record.fileName.size() + record.archiveName.size() + record.volumeLabel.size() +
         record.columns13to21.size() + record.columns34to40.size() + record.columns44to47.size() +
         record.date.size() + record.time.size() + kSeparators * kFieldSeparator.size() +
         kCatalogueLineEnd.size();
}

bool CouldBeginCatalogueLine(std::string_view piece) {
  constexpr std::size_t kNameColumns = 12;
  for (const unsigned char c : piece) {
    // As unsigned char, bytes from 0x80 up count as large values, not as negative ones that would
    // fail here.
    if (c < 0x20) return false;
  }
  // Up to 12 characters the substr is empty and passes; the 13th must be a comma, the 14th a
  // blank. The min keeps substr from throwing on a short piece.
  return kFieldSeparator.starts_with(piece.substr(std::min(piece.size(), kNameColumns), 2));
}

std::optional<CatalogRecord> ParseCatalogueLine(std::string_view line) {
  CatalogRecord record;
  std::string_view rest = line;
  std::string_view* const fromTheRight[] = {
      &record.time,          &record.date,        &record.columns44to47, &record.columns34to40,
      &record.columns13to21, &record.volumeLabel, &record.archiveName};
  for (std::string_view* field : fromTheRight) {
    if (!TakeLastField(rest, *field)) return std::nullopt;
  }
  // Seven cuts have been made, so a separator still here means a ninth field.
  if (rest.find(kFieldSeparator) != std::string_view::npos) return std::nullopt;
  record.fileName = rest;
  return record;
}

}  // namespace mirnovet
