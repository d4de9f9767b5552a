// The one 25 x 80 text display: cells, cursor, the print rules of the text
// area, the keyboard and the speaker. The cells here are the truth; a
// Terminal only shows them.
//
// Keys are PC key strings: a character key is that one character (Enter 13,
// Esc 27, Backspace 8, Tab 9); a key without a character is two characters,
// NUL and the PC scan code (Right "\0M", Left "\0K", Up "\0H", ...).
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "console/coarse_clock.h"
#include "platform/dos/command_output.h"
#include "platform/terminal/terminal.h"

namespace mirnovet {

enum class CursorVisibility { kHidden, kShown };

class TextScreen : public CommandOutput {
 public:
  static constexpr std::uint8_t kPrintAttribute = 7;
  // The longest line that ReadLine takes.
  static constexpr std::size_t kMaxLineLength = 127;
  // The tone of a key that means nothing where it is typed, as in a menu.
  static constexpr int kKeyToneFrequency = 165;
  static constexpr double kKeyToneTicks = 4;

  // `clock`, when given, takes the place of CoarseClock for the refresh
  // interval and must outlive the screen.
  explicit TextScreen(Terminal& terminal, RefreshClock* clock = nullptr);

  // Direct cell writes: the cursor neither moves nor shows.
  void PutCell(int row, int column, std::uint8_t character, std::uint8_t attribute);
  void PutCharacter(int row, int column, std::uint8_t character);
  void PutAttribute(int row, int column, std::uint8_t attribute);
  const Cell& At(int row, int column) const { return cells_[row - 1][column - 1]; }
  // Block moves for scrolling a rectangle: columns first..last of one row
  // copied onto another, or filled with one cell. Rows and columns on screen.
  void CopyCells(int fromRow, int toRow, int first, int last);
  // Columns first..last of rows top..bottom-lines take those of the row
  // `lines` below them, in order from the top.
  void MoveRowsUp(int top, int bottom, int lines, int first, int last);
  void FillCells(int row, int first, int last, Cell cell) {
    std::fill(&cells_[row - 1][first - 1], &cells_[row - 1][last], cell);
  }

  // Moves the cursor; a pending wrap is dropped. The visibility, when given,
  // becomes the cursor's resting visibility.
  void Locate(int row, int column);
  void Locate(int row, int column, CursorVisibility visibility);

  // Prints at the cursor in the print attribute, with the pending wrap at
  // column 81 and the scrolling of rows 1-24. Every byte is shown as its
  // code page 437 glyph, control codes included.
  void PrintText(std::string_view text);
  void PrintLine(std::string_view text) override;  // PrintText, then a line break
  void ClearScreen();

  // The row on which the next character will be written: the row below
  // the cursor while a wrap is pending.
  int CursorRow() const;
  // Where the cursor was placed by the latest Locate or write, not yet moved
  // by a pending wrap: after a character in column 80 the column is 81.
  int placedRow() const { return cursorRow_; }
  int placedColumn() const { return cursorColumn_; }
  bool cursorVisible() const { return cursorVisible_; }
  // How the cursor shows from the next refresh on.
  CursorShape cursorShape() const { return shownShape_; }

  // A waiting key, or "" at once when there is none.
  std::string PollKey();
  // Waits for the next key without using the processor; the display is
  // brought up to date first.
  std::string NextKey();
  // Prints the prompt and lets the user type and edit one line after it; a
  // key that means nothing in the line sounds the tone, once per key.
  std::string ReadLine(std::string_view prompt);
  void Tone(int frequency, double ticks);

  // Around an external command: the cursor shows at the TextScreen's cursor
  // while the command runs and keeps its visibility afterwards. The first
  // command after a key brings the terminal up to date before it runs, so
  // that what the key started is on the screen while the command works.
  void BeginExternalCommand() override;
  void EndExternalCommand() override;

  // Shows the cells now, or only when the last refresh is old enough
  // (long runs refresh at a bounded rate, never once per line).
  void Refresh();
  void RefreshIfDue();
  void FramePause() { terminal_.FramePause(); }

  // The characters of one row from `first` to `last`, for tests and messages.
  std::string RowText(int row, int first = 1, int last = kScreenColumns) const;

 private:
  void WriteCharacter(std::uint8_t character);
  void LineBreak();
  void ScrollTextArea();
  void ShowCursor(CursorShape shape);
  CoarseClock::time_point Now() const { return clock_ ? clock_->Now() : CoarseClock::now(); }

  Terminal& terminal_;
  RefreshClock* clock_;
  CellGrid cells_{};
  int cursorRow_ = 1;
  int cursorColumn_ = 1;
  bool cursorVisible_ = false;
  CursorShape shownShape_ = CursorShape::kHidden;
  CoarseClock::time_point lastRefresh_{};
  bool keyTakenSinceCommand_ = false;
};

}  // namespace mirnovet
