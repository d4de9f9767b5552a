// SGR parsing for the pane grid: the colour codes that tmux writes for the
// cells are mapped back onto the PC palette that the program draws with.
#include "support/pane_grid.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <utility>

namespace mirnovet::testing {
namespace {

// Turns the text of a tmux capture into rows of cells, each a UTF-8 character with a PC attribute
// byte. Parse walks the bytes once: SgrParameters and ApplySgr feed every SGR sequence into one
// running SgrState, and each character is stored with the attribute that this state gives at that
// point. The state at the end of each row is kept as well, so that Cell can answer for positions
// with no stored character. Text, Attribute and RunAttribute all read through Cell.
constexpr char kEscape = '\x1b';

// ANSI colour order (black, red, green, yellow, blue, magenta, cyan, white)
// to PC order (black, blue, green, cyan, red, magenta, brown, grey).
constexpr int kAnsiToPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

struct SgrState {
  int foreground = 7;
  int background = 0;
  bool bold = false;
  bool blink = false;
  bool reverse = false;

  int Attribute() const {
    // Bold is bit 3 of the foreground and is added before any swap. Bold with foreground 7 on
    // background 1 gives 15 | 1 << 4, which is 0x1F.
    int fg = foreground | (bold ? 8 : 0);
    int bg = background;
    if (reverse) std::swap(fg, bg);
    return (fg & 0x0F) | ((bg & 0x07) << 4) | (blink ? 128 : 0);
  }
};

// Takes 0 to 15 only, as the value indexes the table. The upper eight are the bright versions: 11
// maps to kAnsiToPc[3] + 8 = 14.
int PaletteColour(int ansi) {
  return ansi < 8 ? kAnsiToPc[ansi] : kAnsiToPc[ansi - 8] + 8;
}

std::vector<int> SgrParameters(std::string_view body) {
  std::vector<int> values;
  std::size_t start = 0;
  // The test is <= so that an empty last field still counts: an empty body gives {0}, which makes
  // ESC[m a reset, and "1;" gives {1, 0}.
  while (start <= body.size()) {
    const std::size_t end = std::min(body.find(';', start), body.size());
    values.push_back(
        end == start ? 0 : std::atoi(std::string(body.substr(start, end - start)).c_str()));
    start = end + 1;
  }
  return values;
}

void ApplySgr(const std::vector<int>& values, SgrState& state) {
  for (std::size_t i = 0; i < values.size(); ++i) {
    const int v = values[i];
    if (v == 0) {
      state = SgrState{};
    } else if (v == 1) {
      state.bold = true;
    } else if (v == 5) {
      state.blink = true;
    } else if (v == 7) {
      state.reverse = true;
    } else if (v == 22) {
      state.bold = false;
    } else if (v == 25) {
      state.blink = false;
    } else if (v == 27) {
      state.reverse = false;
    } else if (v >= 30 && v <= 37) {
      state.foreground = PaletteColour(v - 30);
    } else if (v == 39) {
      state.foreground = 7;
    } else if (v >= 40 && v <= 47) {
      state.background = PaletteColour(v - 40);
    } else if (v == 49) {
      state.background = 0;
    } else if (v >= 90 && v <= 97) {
      state.foreground = PaletteColour(v - 90 + 8);
    } else if (v >= 100 && v <= 107) {
      state.background = PaletteColour(v - 100 + 8);
    } else if ((v == 38 || v == 48) && i + 2 < values.size() && values[i + 1] == 5) {
      // 256-colour form; only its first 16 entries are the PC palette.
      const int colour = values[i + 2] < 16 ? PaletteColour(values[i + 2]) : 7;
      (v == 38 ? state.foreground : state.background) = colour;
      // Skips the 5 and the colour index, which would otherwise be applied as codes of their own:
      // in 38;5;1 they would turn on blink and bold.
      i += 2;
    }
  }
}

std::size_t Utf8Length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if ((lead & 0xE0) == 0xC0) return 2;
  if ((lead & 0xF0) == 0xE0) return 3;
  return 4;
}

}  // namespace

PaneGrid PaneGrid::Parse(std::string_view captured) {
  PaneGrid grid;
  grid.rows_.emplace_back();
  SgrState state;
  std::size_t at = 0;
  while (at < captured.size()) {
    const char c = captured[at];
    if (c == kEscape && at + 1 < captured.size() && captured[at + 1] == '[') {
      const std::size_t end = captured.find_first_of(
          "@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~", at + 2);
      if (end == std::string_view::npos) throw std::runtime_error("unterminated escape sequence");
      // Sequences with another final byte are skipped without storing a cell.
      if (captured[end] == 'm')
        ApplySgr(SgrParameters(captured.substr(at + 2, end - at - 2)), state);
      at = end + 1;
    } else if (c == '\n') {
      grid.endAttributes_.push_back(state.Attribute());
      grid.rows_.emplace_back();
      ++at;
    } else {
      const std::size_t length = Utf8Length(static_cast<unsigned char>(c));
      // substr stops at the end of the text, so a character cut short there is stored as far as it
      // goes.
      grid.rows_.back().push_back({std::string(captured.substr(at, length)), state.Attribute()});
      at += length;
    }
  }
  // The last row has no newline to close it. This push keeps endAttributes_ as long as rows_,
  // which Cell relies on.
  grid.endAttributes_.push_back(state.Attribute());
  return grid;
}

PaneCell PaneGrid::Cell(int row, int column) const {
  // A row or column of 0 wraps to a huge unsigned value and so reads as a blank past the end.
  const auto r = static_cast<std::size_t>(row - 1);
  const auto c = static_cast<std::size_t>(column - 1);
  if (r >= rows_.size()) return PaneCell{" ", endAttributes_.back()};
  if (c >= rows_[r].size()) return PaneCell{" ", endAttributes_[r]};
  return rows_[r][c];
}

std::string PaneGrid::Text(int row, int column, int length) const {
  std::string text;
  for (int c = column; c < column + length; ++c) text += Cell(row, c).glyph;
  return text;
}

int PaneGrid::Attribute(int row, int column) const {
  return Cell(row, column).attribute;
}

int PaneGrid::RunAttribute(int row, int first, int last) const {
  const int attribute = Attribute(row, first);
  for (int c = first + 1; c <= last; ++c) {
    if (Attribute(row, c) != attribute) return -1;
  }
  return attribute;
}

}  // namespace mirnovet::testing
