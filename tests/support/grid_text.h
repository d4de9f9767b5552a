// The text of a recorded screen (a refresh, or the screen as a key was
// read), for tests to compare with literal strings.
#pragma once

#include <string>

#include "platform/terminal/terminal.h"
#include "screen/app.h"

namespace mirnovet {

// The characters of one row from `first` to `last`, rows and columns
// counted from 1.
inline std::string RowText(const CellGrid& cells, int row, int first = 1,
                           int last = kScreenColumns) {
  std::string text;
  for (int column = first; column <= last; ++column) {
    text.push_back(static_cast<char>(cells[row - 1][column - 1].character));
  }
  return text;
}

// The menu item name that bears the highlight on row 3.
inline std::string HighlightedName(const CellGrid& cells) {
  std::string name;
  for (const Cell& cell : cells[2]) {
    if (cell.attribute == HighlightAttribute) name.push_back(static_cast<char>(cell.character));
  }
  return name;
}

}  // namespace mirnovet
