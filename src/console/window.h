// Framed, titled windows painted straight into the screen's cells, and the
// scrolling of their inside.
#pragma once

#include <cstdint>
#include <string>

#include "console/text_screen.h"

namespace mirnovet {

// The parameters of one window. The numeric fields are held as 16-bit
// integers; DrawWindow and ScrollWindow use only their low 8 bits, unsigned.
struct WindowSpec {
  std::int16_t left = 0;         // leftmost column of the inside
  std::int16_t top = 0;          // top row of the inside
  std::int16_t right = 0;        // rightmost column of the inside
  std::int16_t bottom = 0;       // bottom row of the inside
  std::string title{};           // shown as "[title]" in the top border; may be empty
  std::int16_t frameStyle = 1;   // 0 blank, 1 single, 2 double, 3 double sides, 4+ double top
  std::int16_t explodeFlag = 0;  // bit 0: explode animation; above 1: shadow
  std::int16_t foreground = 7;   // bits 0-3 colour, bit 4 blink
  std::int16_t background = 0;   // bits 0-2 colour
  std::int16_t page = 0;         // the screen has one page; every page draws on it
  std::int16_t scrollLines = 1;  // lines that ScrollWindow moves
};

// Paints the frame one cell outside the inside, the title, the blank inside
// and, for an explode flag above 1, the shadow. With bit 0 of the explode
// flag set the window grows from its centre, one frame at a time. Neither
// uses nor moves the cursor. Nothing is clipped to the caller's bounds, but
// cells that would fall outside the 25 x 80 screen are skipped.
void DrawWindow(TextScreen& screen, const WindowSpec& window);

// Moves the inside rows top..bottom, columns left..right up by scrollLines;
// the rows that come free become blanks in the attribute of the inside's
// top-left cell. A scrollLines of 0 (or more than the inside's height)
// blanks the whole inside. The frame and the cursor do not change.
void ScrollWindow(TextScreen& screen, std::int16_t left, std::int16_t top, std::int16_t right,
                  std::int16_t bottom, std::int16_t scrollLines);
void ScrollWindow(TextScreen& screen, const WindowSpec& window);

}  // namespace mirnovet
