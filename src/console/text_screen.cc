// Cells, cursor and the print rules of the text area.
#include "console/text_screen.h"

#include "console/line_editor.h"

namespace mirnovet {
namespace {

constexpr int kTextAreaBottom = 24;
constexpr int kPendingColumn = kScreenColumns + 1;
// About 30 refreshes a second while work runs.
constexpr auto kRefreshInterval = std::chrono::milliseconds(33);

}  // namespace

TextScreen::TextScreen(Terminal& terminal, RefreshClock* clock)
    : terminal_(terminal), clock_(clock) {}

void TextScreen::PutCell(int row, int column, std::uint8_t character, std::uint8_t attribute) {
  cells_[row - 1][column - 1] = Cell{character, attribute};
}

void TextScreen::CopyCells(int fromRow, int toRow, int first, int last) {
  std::memmove(&cells_[toRow - 1][first - 1], &cells_[fromRow - 1][first - 1],
               static_cast<std::size_t>(last - first + 1) * sizeof(Cell));
}

// A run scrolls its window once for every archived file it catalogues: the
// row pieces are copied in blocks of 8 cells that the compiler does inline,
// the last block overlapping the one before it.
void TextScreen::MoveRowsUp(int top, int bottom, int lines, int first, int last) {
  const auto count = static_cast<std::size_t>(last - first + 1);
  constexpr std::size_t kBlock = 8;
  if (lines <= 0 || count < kBlock) {
    for (int row = top; row + lines <= bottom; ++row) CopyCells(row + lines, row, first, last);
    return;
  }
  for (int row = top; row + lines <= bottom; ++row) {
    Cell* const to = &cells_[row - 1][first - 1];
    const Cell* const from = &cells_[row + lines - 1][first - 1];
    for (std::size_t done = 0; done + kBlock <= count; done += kBlock) {
      std::memcpy(to + done, from + done, kBlock * sizeof(Cell));
    }
    std::memcpy(to + count - kBlock, from + count - kBlock, kBlock * sizeof(Cell));
  }
}

void TextScreen::PutCharacter(int row, int column, std::uint8_t character) {
  cells_[row - 1][column - 1].character = character;
}

void TextScreen::PutAttribute(int row, int column, std::uint8_t attribute) {
  cells_[row - 1][column - 1].attribute = attribute;
}

void TextScreen::Locate(int row, int column) {
  cursorRow_ = row;
  cursorColumn_ = column;
}

void TextScreen::Locate(int row, int column, CursorVisibility visibility) {
  Locate(row, column);
  cursorVisible_ = visibility == CursorVisibility::kShown;
}

void TextScreen::PrintText(std::string_view text) {
  // Text that fits in the rest of the row goes in as one block.
  const auto room = static_cast<std::size_t>(kPendingColumn - cursorColumn_);
  if (cursorColumn_ != kPendingColumn && text.size() <= room) {
    Cell* cell = &cells_[cursorRow_ - 1][cursorColumn_ - 1];
    for (char c : text) *cell++ = Cell{static_cast<std::uint8_t>(c), kPrintAttribute};
    cursorColumn_ += static_cast<int>(text.size());
  } else {
    for (char c : text) WriteCharacter(static_cast<std::uint8_t>(c));
  }
  RefreshIfDue();
}

void TextScreen::PrintLine(std::string_view text) {
  for (char c : text) WriteCharacter(static_cast<std::uint8_t>(c));
  LineBreak();
  RefreshIfDue();
}

void TextScreen::ClearScreen() {
  for (auto& row : cells_) row.fill(Cell{' ', kPrintAttribute});
  cursorRow_ = 1;
  cursorColumn_ = 1;
  RefreshIfDue();
}

int TextScreen::CursorRow() const {
  if (cursorColumn_ != kPendingColumn) return cursorRow_;
  return cursorRow_ < kTextAreaBottom ? cursorRow_ + 1 : kTextAreaBottom;
}

void TextScreen::WriteCharacter(std::uint8_t character) {
  if (cursorColumn_ == kPendingColumn) LineBreak();
  cells_[cursorRow_ - 1][cursorColumn_ - 1] = Cell{character, kPrintAttribute};
  ++cursorColumn_;
}

void TextScreen::LineBreak() {
  // A pending wrap is part of the break: the cursor goes down one row, not two.
  cursorColumn_ = 1;
  if (cursorRow_ < kTextAreaBottom) {
    ++cursorRow_;
  } else {
    ScrollTextArea();
    cursorRow_ = kTextAreaBottom;
  }
}

void TextScreen::ScrollTextArea() {
  for (int row = 1; row < kTextAreaBottom; ++row) cells_[row - 1] = cells_[row];
  cells_[kTextAreaBottom - 1].fill(Cell{' ', kPrintAttribute});
}

std::string TextScreen::PollKey() {
  return terminal_.ReadKey(std::chrono::milliseconds(0));
}

std::string TextScreen::NextKey() {
  Refresh();
  std::string key = terminal_.ReadKey(std::chrono::milliseconds(-1));
  keyTakenSinceCommand_ = true;
  return key;
}

void TextScreen::Tone(int frequency, double ticks) {
  terminal_.Tone(frequency, ticks);
}

// The shape shows with the next refresh: a command that ends within the
// refresh interval never makes the terminal draw.
void TextScreen::ShowCursor(CursorShape shape) {
  if (shownShape_ == shape) return;
  shownShape_ = shape;
  RefreshIfDue();
}

void TextScreen::BeginExternalCommand() {
  if (keyTakenSinceCommand_) {
    // The changes since the key may all have come within the refresh
    // interval, and a command prints nothing until it ends.
    keyTakenSinceCommand_ = false;
    shownShape_ = CursorShape::kUnderline;
    Refresh();
    return;
  }
  ShowCursor(CursorShape::kUnderline);
}

void TextScreen::EndExternalCommand() {
  ShowCursor(cursorVisible_ ? CursorShape::kUnderline : CursorShape::kHidden);
}

void TextScreen::Refresh() {
  lastRefresh_ = Now();
  terminal_.Refresh(ScreenImage{cells_, cursorRow_, cursorColumn_, shownShape_});
}

void TextScreen::RefreshIfDue() {
  if (Now() - lastRefresh_ >= kRefreshInterval) Refresh();
}

std::string TextScreen::RowText(int row, int first, int last) const {
  std::string text;
  for (int column = first; column <= last; ++column) {
    text.push_back(static_cast<char>(cells_[row - 1][column - 1].character));
  }
  return text;
}

std::string TextScreen::ReadLine(std::string_view prompt) {
  PrintText(prompt);
  if (cursorColumn_ == kPendingColumn) LineBreak();
  const int row = cursorRow_;
  const int startColumn = cursorColumn_;
  // The typed text is shown in the rest of the row, scrolled sideways when
  // it is longer than that; the cursor keeps the last column for itself.
  const int width = std::max(1, kScreenColumns - startColumn);
  LineEditor editor(kMaxLineLength);
  int firstShown = 0;
  for (;;) {
    const int caret = static_cast<int>(editor.caret());
    if (caret < firstShown) firstShown = caret;
    if (caret > firstShown + width) firstShown = caret - width;
    const std::string& text = editor.text();
    for (int i = 0; i <= width && startColumn + i <= kScreenColumns; ++i) {
      const std::size_t index = static_cast<std::size_t>(firstShown + i);
      const std::uint8_t c = index < text.size() ? static_cast<std::uint8_t>(text[index]) : ' ';
      cells_[row - 1][startColumn + i - 1] = Cell{c, kPrintAttribute};
    }
    cursorRow_ = row;
    cursorColumn_ = startColumn + caret - firstShown;
    ShowCursor(editor.insertMode() ? CursorShape::kHalfBlock : CursorShape::kUnderline);
    const std::string key = NextKey();
    const LineEditor::Outcome outcome = editor.HandleKey(key);
    if (outcome == LineEditor::Outcome::kDone) break;
    if (outcome == LineEditor::Outcome::kNoMeaning) Tone(kKeyToneFrequency, kKeyToneTicks);
  }
  // The echo stays on the screen; the cursor goes to the end of the line
  // and the line break follows, as after PrintLine.
  const int shownLength = std::min(static_cast<int>(editor.text().size()) - firstShown, width + 1);
  cursorRow_ = row;
  cursorColumn_ = std::min(startColumn + std::max(shownLength, 0), kPendingColumn);
  LineBreak();
  ShowCursor(cursorVisible_ ? CursorShape::kUnderline : CursorShape::kHidden);
  return editor.text();
}

}  // namespace mirnovet
