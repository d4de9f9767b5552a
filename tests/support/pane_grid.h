// The cells of a tmux pane as read back with their SGR attributes, turned
// into characters and PC attribute bytes, so that tests can check a screen
// position by position.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace mirnovet::testing {

struct PaneCell {
  std::string glyph = " ";  // one character, UTF-8
  int attribute = 7;        // PC attribute byte: foreground, background << 4, blink 128
};

class PaneGrid {
 public:
  // Parses the text of TmuxSession::CaptureWithAttributes. SGR state runs
  // on from one line to the next, as tmux writes it; a cell past a line's
  // (trimmed) end is a blank in the state that the line ended in.
  static PaneGrid Parse(std::string_view captured);

  // `length` cells from (row, column), both counted from 1, as UTF-8.
  std::string Text(int row, int column, int length) const;
  int Attribute(int row, int column) const;
  // The attribute of every cell from `first` to `last` on the row when they
  // all have the same one, otherwise -1.
  int RunAttribute(int row, int first, int last) const;

 private:
  PaneCell Cell(int row, int column) const;

  std::vector<std::vector<PaneCell>> rows_;
  std::vector<int> endAttributes_;  // per row: the state after its last cell
};

}  // namespace mirnovet::testing
