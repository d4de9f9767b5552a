// Greedy breaking at blanks: each row takes as many whole words as fit.
#include "console/fitted_text.h"

namespace mirnovet {

std::string ShortenedFromFront(std::string_view name, std::size_t width) {
  if (name.size() <= width) return std::string(name);
  // With no room for more than the marker, the marker itself is cut; this also keeps the
  // subtraction below from wrapping around.
  if (width <= kLeftOut.size()) return std::string(kLeftOut.substr(0, width));
  // "LONGNAME.TXT" in 11 columns keeps its last 8 characters: "...NAME.TXT".
  return std::string(kLeftOut) + std::string(name.substr(name.size() - (width - kLeftOut.size())));
}

namespace {

// The words are views into `text`, which must outlive them; runs of blanks give no empty words.
std::vector<std::string_view> Words(std::string_view text) {
  std::vector<std::string_view> words;
  std::size_t start = 0;
  while (start < text.size()) {
    if (text[start] == ' ') {
      ++start;
      continue;
    }
    std::size_t end = text.find(' ', start);
    if (end == std::string_view::npos) end = text.size();
    words.push_back(text.substr(start, end - start));
    start = end;
  }
  return words;
}

// Ends `row` with the marker, leaving out its last words while it would
// not fit.
void EndWithLeftOut(std::string& row, std::size_t width) {
  // At width 10, "AB CDEF" would need 11 columns, so it becomes "AB ...". A row of one word too
  // long is emptied, leaving the marker alone.
  while (!row.empty() && row.size() + 1 + kLeftOut.size() > width) {
    const std::size_t blank = row.rfind(' ');
    row.resize(blank == std::string::npos ? 0 : blank);
  }
  row += row.empty() ? std::string(kLeftOut) : " " + std::string(kLeftOut);
}

}  // namespace

std::vector<std::string> BreakAtBlanks(std::string_view text, std::size_t width, std::size_t rows) {
  std::vector<std::string> fitted;
  if (rows == 0) return fitted;
  std::string row;
  for (const std::string_view word : Words(text)) {
    const std::string piece = ShortenedFromFront(word, width);
    if (row.empty()) {
      row = piece;
    } else if (row.size() + 1 + piece.size() <= width) {
      row += ' ' + piece;
    } else if (fitted.size() + 1 < rows) {
      fitted.push_back(std::move(row));
      row = piece;
    } else {
      EndWithLeftOut(row, width);
      fitted.push_back(std::move(row));
      return fitted;
    }
  }
  // Blank text still gives one empty row.
  if (!row.empty() || fitted.empty()) fitted.push_back(std::move(row));
  return fitted;
}

}  // namespace mirnovet
