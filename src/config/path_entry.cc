// EnterPath, its error screen, and the three change operations of Setup.
#include "config/path_entry.h"

#include <cstdint>
#include <string>

#include "console/file_queries.h"
#include "platform/drives.h"
#include "platform/short_names.h"
#include "screen/main_screen.h"

namespace mirnovet {
namespace {

constexpr int kFieldWidth = 15;
constexpr std::size_t kShownLength = 14;

// An entry whose third character is not a backslash names no absolute
// directory (ARC, C:ARC, \ARC) and is turned down without a disk access.
bool HasAcceptableForm(const std::string& entry) {
  return entry.size() <= 2 || entry[2] == '\\';
}

// A bare drive is tested as its root.
std::string TestPath(const std::string& entry) {
  return entry.size() == 2 ? entry + '\\' : entry;
}

bool DirectoryExists(App& app, const std::string& entry) {
  std::string testPath = TestPath(entry);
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

// The DOS path of a resolved directory in 8.3 names, which name it alone.
std::string ShortPath(const Drives& drives, const ResolvedPath& resolved) {
  std::string path{resolved.drive, ':'};
  std::string hostDir = drives.HostRoot(resolved.drive);
  for (const std::string& component : resolved.components) {
    std::string name = component;
    if (const auto entries = ReadDirectory(*resolved.files, hostDir)) {
      for (const DirEntry& entry : *entries) {
        if (entry.hostName == component) name = entry.ShortName();
      }
    }
    path += '\\' + name;
    hostDir += (hostDir.ends_with('/') ? "" : "/") + component;
  }
  return path;
}

// The accepted entry in upper case, as it is stored. Host names keep their
// case, so where the upper-case form would name another directory than the
// one just tested (tools and TOOLS side by side), the tested directory's
// 8.3 path is stored instead.
std::string StoredForm(const App& app, const std::string& entry) {
  std::string stored = UpperCase(entry);
  const auto tested = app.drives.Resolve(TestPath(entry));
  if (!tested) return stored;
  const auto used = app.drives.Resolve(TestPath(stored));
  if (used && used->hostPath == tested->hostPath) return stored;
  return ShortPath(app.drives, *tested);
}

// A setting's value on the panel: its row and column, and how many cells a
// change blanks. Start-up prints the catalogue and temporary paths whole, so
// a long one runs past its 15-cell field; nothing else stands to the right
// of those two on their rows, so a change blanks them to the row's end and
// no tail of the old path is left beside the new one.
struct PanelField {
  int row;
  int column;
  int blanks;
};
constexpr PanelField kArchiveField{7, 19, kFieldWidth};
constexpr PanelField kCatalogField{8, 18, kScreenColumns - 18 + 1};
constexpr PanelField kTemporaryField{9, 21, kScreenColumns - 21 + 1};

void ChangePath(App& app, std::string& setting, const PanelField& field) {
  app.pathEntry = setting;
  EnterPath(app);
  setting = StoredForm(app, app.pathEntry);
  app.screen.Locate(field.row, field.column);
  app.screen.PrintLine(std::string(static_cast<std::size_t>(field.blanks), ' '));
  app.screen.Locate(field.row, field.column);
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
  ChangePath(app, app.settings.archivePath, kArchiveField);
}
void ChangeCatalogPath(App& app) {
  ChangePath(app, app.settings.catalogPath, kCatalogField);
}
void ChangeTemporaryPath(App& app) {
  ChangePath(app, app.settings.temporaryPath, kTemporaryField);
}

}  // namespace mirnovet
