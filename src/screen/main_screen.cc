// The fixed parts of the main screen: title lines, settings panel, mode word.
#include "screen/main_screen.h"

#include <string>

#include "screen/error_rows.h"

namespace mirnovet {
namespace {

// Paints text at fixed rows and columns of the App's TextScreen. Printed text is placed by a
// Locate before it, while the mode word is put cell by cell. An error message borrows rows 3 and 4
// and the mode word: it blanks the rows, paints, holds until a key comes and blanks them again.
// The word painted is also kept in the App, so that a menu can tell what is showing.
constexpr int kModeRow = 1;
constexpr int kModeColumnBefore = 71;  // the word starts in column 72
constexpr char kSingleRule = static_cast<char>(196);
constexpr char kDoubleRule = static_cast<char>(205);

void PrintAt(App& app, int row, int column, std::string_view text) {
  app.screen.Locate(row, column);
  app.screen.PrintText(text);
}

}  // namespace

void DrawTitleLines(App& app) {
  TextScreen& screen = app.screen;
  screen.Locate(1, 1, CursorVisibility::kHidden);
  screen.PrintText("MIRNOVET 2.0");
  screen.Locate(2, 1, CursorVisibility::kHidden);
  screen.PrintText(std::string(kScreenColumns, kSingleRule));
  screen.Locate(5, 1, CursorVisibility::kHidden);
  screen.PrintText(std::string(kScreenColumns, kDoubleRule));
}

// A path starts one blank after its label: "Archive files:" fills columns 4 to 17, so its path is
// at 19. A label of another length moves its path's column too.
void DrawSettingsPanel(App& app) {
  const Settings& settings = app.settings;
  PrintAt(app, 6, 2, "Configuration:");
  PrintAt(app, 7, 4, "Archive files:");
  PrintAt(app, 8, 4, "Catalog file:");
  PrintAt(app, 9, 4, "Temporary files:");
  PrintAt(app, 6, 32, "Catalog filespec:");
  app.screen.Locate(7, 34);
  app.screen.PrintLine(settings.catalogFileName);
  PrintAt(app, 7, 19, settings.archivePath);
  PrintAt(app, 8, 18, settings.catalogPath);
  PrintAt(app, 9, 21, settings.temporaryPath);
}

void ShowMode(App& app, std::string_view word, Blink blink) {
  const bool blinking = blink == Blink::kBlinking;
  app.mode.word = std::string(word);
  app.mode.blinking = blinking;
  // The blink bit adds to the highlight, 112 + 128 = 240, which still fits the byte.
  const std::uint8_t attribute = blinking ? HighlightAttribute + BlinkBit : HighlightAttribute;
  const int length = static_cast<int>(word.size());
  for (int i = 1; i <= length; ++i) {
    app.screen.PutCell(kModeRow, kModeColumnBefore + i, static_cast<std::uint8_t>(word[i - 1]),
                       attribute);
  }
  // The bound is 12 - length: a four-letter word clears 76-79, a five-letter
  // one 77-78 (column 79 is then already blank).
  for (int p = length + 1; p <= 12 - length; ++p) {
    app.screen.PutCell(kModeRow, kModeColumnBefore + p, ' ', NormalAttribute);
  }
}

void ClearPromptRows(App& app) {
  const std::string blanks(kScreenColumns, ' ');
  app.screen.Locate(3, 1, CursorVisibility::kHidden);
  app.screen.PrintText(blanks);
  app.screen.Locate(4, 1, CursorVisibility::kHidden);
  app.screen.PrintText(blanks);
}

void WaitKey(App& app) {
  // An extended key begins with NUL but is two characters long, so it is not empty and ends the
  // wait too.
  while (app.screen.NextKey().empty()) {
  }
}

void ShowErrorScreen(App& app, std::string_view message) {
  TextScreen& screen = app.screen;
  screen.Tone(160, 5);
  // The message's rows are not padded, so without this a short one would leave the end of an older
  // prompt standing.
  ClearPromptRows(app);
  ShowMode(app, "ERROR", Blink::kBlinking);
  const ErrorRows rows = LayOutErrorRows(message);
  screen.Locate(3, 1, CursorVisibility::kHidden);
  screen.PrintText(rows.row3);
  screen.Locate(4, 1, CursorVisibility::kHidden);
  screen.PrintText(rows.row4);
  WaitKey(app);
  ClearPromptRows(app);
}

}  // namespace mirnovet
