// EnterPath, its error screen, and the three change operations of Setup.
#include "config/path_entry.h"

#include <cstdint>
#include <string>

#include "console/file_queries.h"
#include "shell/main_screen.h"

namespace mirnovet {
namespace {

constexpr int kFieldWidth = 15;
constexpr std::size_t kShownLength = 14;

// An entry whose third character is not a backslash names no absolute
// directory (ARC, C:ARC, \ARC) and is turned down without a disk access.
bool HasAcceptableForm(const std::string& entry) {
  return entry.size() <= 2 || entry[2] == '\\';
}

bool DirectoryExists(App& app, const std::string& entry) {
  std::string testPath = entry;
  if (testPath.size() == 2) testPath.push_back('\\');  // a bare drive: its root
  testPath.push_back('\0');
  std::int16_t result = 0;
  DirExists(app.drives, testPath, result);
  return result == -1;
}

std::string UpperCase(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

void ChangePath(App& app, std::string& setting, int row, int column) {
  app.pathEntry = setting;
  EnterPath(app);
  setting = UpperCase(app.pathEntry);
  app.screen.Locate(row, column);
  app.screen.PrintLine(std::string(kFieldWidth, ' '));
  app.screen.Locate(row, column);
  app.screen.PrintText(std::string_view(setting).substr(0, kShownLength));
}

}  // namespace

void EnterPath(App& app) {
  TextScreen& screen = app.screen;
  for (;;) {
    screen.Locate(3, 1, CursorVisibility::kHidden);
    screen.PrintText("Current path: ");
    screen.PrintText(app.pathEntry);
    screen.Locate(4, 1, CursorVisibility::kHidden);
    app.pathEntry = screen.ReadLine("Enter new Drive and Path: ");
    if (!app.pathEntry.empty() && app.pathEntry.back() == '\\') app.pathEntry.pop_back();
    if (HasAcceptableForm(app.pathEntry) && DirectoryExists(app, app.pathEntry)) return;
    ShowPathNotFound(app);
  }
}

void ShowPathNotFound(App& app) {
  TextScreen& screen = app.screen;
  screen.Tone(160, 5);
  ClearPromptRows(app);
  ShowMode(app, "ERROR", true);
  screen.Locate(3, 1, CursorVisibility::kHidden);
  screen.PrintText("Subdirectory not found");
  screen.Locate(4, 1, CursorVisibility::kHidden);
  screen.PrintText("Press any key to continue...");
  WaitKey(app);
  ClearPromptRows(app);
  ShowMode(app, "MENU", false);
}

void ChangeArchivePath(App& app) {
  ChangePath(app, app.settings.archivePath, 7, 19);
}
void ChangeCatalogPath(App& app) {
  ChangePath(app, app.settings.catalogPath, 8, 18);
}
void ChangeTemporaryPath(App& app) {
  ChangePath(app, app.settings.temporaryPath, 9, 21);
}

}  // namespace mirnovet
