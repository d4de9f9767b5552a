// The seam between the in-memory text screen and whatever shows it: the
// ncurses renderer in the program, the headless backend in tests.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <string>

namespace mirnovet {

inline constexpr int kScreenRows = 25;
inline constexpr int kScreenColumns = 80;

// One character cell: a code page 437 byte and a PC attribute byte.
struct Cell {
  std::uint8_t character = ' ';
  std::uint8_t attribute = 7;
  bool operator==(const Cell&) const = default;
};

// cells[row - 1][column - 1]; rows and columns count from 1 everywhere else.
using CellGrid = std::array<std::array<Cell, kScreenColumns>, kScreenRows>;

enum class CursorShape { kHidden, kUnderline, kHalfBlock };

// Everything a terminal needs in order to show the screen.
struct ScreenImage {
  const CellGrid& cells;
  int cursorRow;     // 1-25
  int cursorColumn;  // 1-81; 81 (a pending wrap) is shown on column 80
  CursorShape cursorShape;
};

class Terminal {
 public:
  virtual ~Terminal() = default;

  // Brings the display up to date with `image`.
  virtual void Refresh(const ScreenImage& image) = 0;

  // The oldest waiting key as a PC key string (see text_screen.h). Waits at
  // most `timeout` for one; a negative timeout waits until a key comes. The
  // empty string means that no key came in time.
  virtual std::string ReadKey(std::chrono::milliseconds timeout) = 0;

  // Sounds the speaker: frequency in Hz, duration in clock ticks (18.2 a second).
  virtual void Tone(int frequency, double ticks) = 0;

  // A short pause between the frames of an animation.
  virtual void FramePause() = 0;
};

}  // namespace mirnovet
