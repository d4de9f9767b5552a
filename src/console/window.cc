// DrawWindow with its explode animation and shadow, and ScrollWindow.
#include "console/window.h"

#include <algorithm>

namespace mirnovet {
namespace {

constexpr std::uint8_t kBlank = ' ';
constexpr int kExplodeColumnStep = 3;
constexpr int kExplodeRowStep = 1;

// The window's operations use the low 8 bits of each field, unsigned.
int Low8(std::int16_t value) {
  return static_cast<std::uint8_t>(value);
}

struct FrameCharacters {
  std::uint8_t topLeft, horizontal, topRight, side, bottomLeft, bottomRight;
};

FrameCharacters FrameStyle(int style) {
  switch (style) {
    case 0:
      return {32, 32, 32, 32, 32, 32};
    case 1:
      return {218, 196, 191, 179, 192, 217};
    case 2:
      return {201, 205, 187, 186, 200, 188};
    case 3:
      return {214, 196, 183, 186, 211, 189};
    default:
      return {213, 205, 184, 179, 212, 190};
  }
}

struct Rectangle {
  int left, top, right, bottom;
  bool operator==(const Rectangle&) const = default;
};

// Everything that one frame needs besides its rectangle.
struct FrameLook {
  FrameCharacters characters;
  std::string_view title;
  bool shadow;
  std::uint8_t windowAttribute;
  std::uint8_t shadowAttribute;
};

// Windows are not clipped; a cell off the screen is simply not written.
void PutSafe(TextScreen& screen, int row, int column, std::uint8_t character,
             std::uint8_t attribute) {
  if (row < 1 || row > kScreenRows || column < 1 || column > kScreenColumns) return;
  screen.PutCell(row, column, character, attribute);
}

void PutRow(TextScreen& screen, int row, int column, const std::string& text,
            std::uint8_t attribute) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    PutSafe(screen, row, column + static_cast<int>(i), static_cast<std::uint8_t>(text[i]),
            attribute);
  }
}

void PutBlanks(TextScreen& screen, int row, int column, int count, std::uint8_t attribute) {
  for (int i = 0; i < count; ++i) PutSafe(screen, row, column + i, kBlank, attribute);
}

std::string BorderRow(std::uint8_t first, std::uint8_t fill, std::uint8_t last, int width) {
  std::string row;
  row.push_back(static_cast<char>(first));
  row.append(static_cast<std::size_t>(std::max(width, 0)), static_cast<char>(fill));
  row.push_back(static_cast<char>(last));
  return row;
}

void DrawFrame(TextScreen& screen, const Rectangle& r, const FrameLook& look) {
  const int width = r.right - r.left + 1;
  const FrameCharacters& f = look.characters;
  std::string topRow = BorderRow(f.topLeft, f.horizontal, f.topRight, width);
  const std::string middleRow = BorderRow(f.side, kBlank, f.side, width);
  const std::string bottomRow = BorderRow(f.bottomLeft, f.horizontal, f.bottomRight, width);
  // A title that does not fit is left out whole, never shortened.
  const int titleLength = static_cast<int>(look.title.size());
  if (titleLength > 0 && titleLength + 2 < width) {
    topRow.replace(1, look.title.size() + 2, "[" + std::string(look.title) + "]");
  }

  const int frameLeft = r.left - 1;
  const int shadowLeft = r.left - 3;
  PutRow(screen, r.top - 1, frameLeft, topRow, look.windowAttribute);
  for (int row = r.top; row <= r.bottom; ++row) {
    if (look.shadow) PutBlanks(screen, row, shadowLeft, 2, look.shadowAttribute);
    PutRow(screen, row, frameLeft, middleRow, look.windowAttribute);
  }
  if (look.shadow) PutBlanks(screen, r.bottom + 1, shadowLeft, 2, look.shadowAttribute);
  PutRow(screen, r.bottom + 1, frameLeft, bottomRow, look.windowAttribute);
  if (look.shadow) PutBlanks(screen, r.bottom + 2, shadowLeft, width + 2, look.shadowAttribute);
}

// One step of a value towards its target, by at most `step`. Moving towards
// the target (rather than only outwards) keeps a reversed rectangle from
// animating forever; for a proper one it is the same.
int StepTowards(int current, int target, int step) {
  if (current > target) return std::max(current - step, target);
  if (current < target) return std::min(current + step, target);
  return current;
}

void Explode(TextScreen& screen, const Rectangle& target, const FrameLook& look) {
  const int h = (target.right - target.left) / 2;
  const int v = (target.bottom - target.top) / 2;
  Rectangle current{target.left + h, target.top + v, target.right - h, target.bottom - v};
  for (;;) {
    current.left = StepTowards(current.left, target.left, kExplodeColumnStep);
    current.right = StepTowards(current.right, target.right, kExplodeColumnStep);
    current.top = StepTowards(current.top, target.top, kExplodeRowStep);
    current.bottom = StepTowards(current.bottom, target.bottom, kExplodeRowStep);
    DrawFrame(screen, current, look);
    if (current == target) return;
    // Without a retrace wait to set the pace, each frame is shown and held briefly.
    screen.Refresh();
    screen.FramePause();
  }
}

}  // namespace

void DrawWindow(TextScreen& screen, const WindowSpec& window) {
  const int foreground = Low8(window.foreground);
  const int background = Low8(window.background);
  const int explodeFlag = Low8(window.explodeFlag);
  const FrameLook look{
      .characters = FrameStyle(Low8(window.frameStyle)),
      .title = window.title,
      .shadow = explodeFlag > 1,
      // Foreground bit 4 becomes the blink bit; background bit 3 is dropped.
      .windowAttribute = static_cast<std::uint8_t>(
          (foreground & 0x0F) | ((background & 0x07) << 4) | ((foreground & 0x10) << 3)),
      .shadowAttribute = static_cast<std::uint8_t>(foreground & 0x0F),
  };
  const Rectangle target{Low8(window.left), Low8(window.top), Low8(window.right),
                         Low8(window.bottom)};
  if ((explodeFlag & 1) == 0) {
    DrawFrame(screen, target, look);
  } else {
    Explode(screen, target, look);
  }
}

void ScrollWindow(TextScreen& screen, std::int16_t left, std::int16_t top, std::int16_t right,
                  std::int16_t bottom, std::int16_t scrollLines) {
  const int topRow = Low8(top);
  const int bottomRow = Low8(bottom);
  const int lines = Low8(scrollLines);
  const bool cornerOnScreen =
      topRow >= 1 && topRow <= kScreenRows && Low8(left) >= 1 && Low8(left) <= kScreenColumns;
  const std::uint8_t fill =
      cornerOnScreen ? screen.At(topRow, Low8(left)).attribute : TextScreen::kPrintAttribute;
  // Only the part of the rectangle that lies on the screen is touched.
  const int first = std::max(Low8(left), 1);
  const int last = std::min(Low8(right), kScreenColumns);
  if (first > last) return;
  const int firstRow = std::max(topRow, 1);
  const int lastRow = std::min(bottomRow, kScreenRows);
  // Lines 0 blanks everything, as the display's own scroll service does.
  int blankFrom = firstRow;
  if (lines != 0 && firstRow + lines <= lastRow) {
    screen.MoveRowsUp(firstRow, lastRow, lines, first, last);
    blankFrom = lastRow - lines + 1;
  }
  for (int row = blankFrom; row <= lastRow; ++row) {
    screen.FillCells(row, first, last, Cell{kBlank, fill});
  }
}

void ScrollWindow(TextScreen& screen, const WindowSpec& window) {
  ScrollWindow(screen, window.left, window.top, window.right, window.bottom, window.scrollLines);
}

}  // namespace mirnovet
