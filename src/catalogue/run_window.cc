// The run window: its progress lines, the commands' messages kept inside
// it, and the clearing of its area.
#include "catalogue/run_window.h"

#include <algorithm>
#include <string>

#include "console/fitted_text.h"
#include "console/window.h"

namespace mirnovet {
namespace {

const WindowSpec kRunWindow{.left = 55,
                            .top = 7,
                            .right = 78,
                            .bottom = 23,
                            .title = "",
                            .frameStyle = 1,
                            .explodeFlag = 0,
                            .foreground = 7,
                            .background = 0,
                            .page = 0,
                            .scrollLines = 1};
constexpr int kProgressRow = 22;     // bottom - 1
constexpr int kProgressColumn = 56;  // left + 1
constexpr int kInsideRight = 78;     // right
constexpr int kFrameRight = 79;
constexpr int kFrameLeft = 54;
constexpr int kFrameTop = 6;
constexpr int kFrameBottom = 24;
// Left of the window the rows below the progress row are the main screen's
// empty ones, where a message that ran past the window wraps to.
constexpr int kLeftOfWindow = 53;

}  // namespace

void DrawRunWindow(TextScreen& screen, std::string_view diskName) {
  WindowSpec window = kRunWindow;
  // The frame shows "[title]" on its 24 columns only when two are left
  // over, and leaves out a longer title whole: so the name is cut here.
  constexpr std::size_t kLongestTitle = 21;
  window.title = std::string(diskName.substr(0, kLongestTitle));
  DrawWindow(screen, window);
}

void LocateProgressRow(TextScreen& screen) {
  screen.Locate(kProgressRow, kProgressColumn);
}

bool AtProgressRow(const TextScreen& screen) {
  return screen.placedRow() == kProgressRow && screen.placedColumn() == kProgressColumn;
}

void ProgressLine(TextScreen& screen, std::string_view text, LineEnd end) {
  LocateProgressRow(screen);
  if (end == LineEnd::kBreak) {
    screen.PrintLine(text);
  } else {
    screen.PrintText(text);
  }
  ScrollWindow(screen, kRunWindow);
}

void ProgressMessage(TextScreen& screen, std::string_view text) {
  constexpr std::size_t kWidth = kInsideRight - kProgressColumn + 1;
  constexpr std::size_t kRows = 2;
  for (const std::string& row : BreakAtBlanks(text, kWidth, kRows)) {
    ProgressLine(screen, row, LineEnd::kBreak);
  }
}

// A command run from the window's progress row prints its messages there,
// and a long one runs on past the frame to column 80 and the row below.
void KeepMessageInWindow(TextScreen& screen) {
  const int endRow = screen.placedRow();
  const int endColumn = screen.placedColumn();
  if (endRow == kProgressRow && endColumn == kProgressColumn) return;  // it printed nothing
  std::string message;
  auto take = [&](int row, int first, int last) {
    for (int column = first; column <= last; ++column) {
      message.push_back(static_cast<char>(screen.At(row, column).character));
    }
  };
  // Column 79 holds the frame unless the message ran over it.
  const Cell& frame = screen.At(kProgressRow - 1, kFrameRight);
  take(kProgressRow, kProgressColumn, kInsideRight);
  const Cell& onFrame = screen.At(kProgressRow, kFrameRight);
  const bool frameWhole =
      onFrame.character == frame.character && onFrame.attribute == frame.attribute;
  message.push_back(frameWhole ? ' ' : static_cast<char>(onFrame.character));
  take(kProgressRow, kFrameRight + 1, kScreenColumns);
  for (int row = kProgressRow + 1; row <= std::min(endRow, kScreenRows - 1); ++row) {
    take(row, 1, row < endRow ? kLeftOfWindow : std::min(endColumn - 1, kLeftOfWindow));
  }
  const Cell blank{' ', TextScreen::kPrintAttribute};
  screen.FillCells(kProgressRow, kProgressColumn, kInsideRight, blank);
  screen.PutCell(kProgressRow, kFrameRight, frame.character, frame.attribute);
  screen.FillCells(kProgressRow, kFrameRight + 1, kScreenColumns, blank);
  for (int row = kProgressRow + 1; row <= kScreenRows - 1; ++row) {
    screen.FillCells(row, 1, kLeftOfWindow, blank);
  }
  message.erase(message.find_last_not_of(' ') + 1);
  constexpr std::size_t kInsideWidth = kInsideRight - kProgressColumn + 1;
  for (std::string_view rest = message; !rest.empty();) {
    std::size_t length = std::min(rest.size(), kInsideWidth);
    if (length < rest.size()) {
      const std::size_t space = rest.rfind(' ', length);
      if (space != std::string_view::npos && space > 0) length = space;
    }
    ProgressLine(screen, rest.substr(0, length), LineEnd::kBreak);
    rest.remove_prefix(length);
    while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
  }
}

void ClearRunWindowArea(TextScreen& screen) {
  const std::string windowBlanks(kScreenColumns - kFrameLeft + 1, ' ');
  for (int row = kFrameTop; row <= kFrameBottom; ++row) {
    screen.Locate(row, kFrameLeft);
    screen.PrintText(windowBlanks);
  }
  const std::string leftBlanks(kLeftOfWindow, ' ');
  for (int row = kProgressRow; row <= kFrameBottom; ++row) {
    screen.Locate(row, 1);
    screen.PrintText(leftBlanks);
  }
}

}  // namespace mirnovet
