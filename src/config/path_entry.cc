// EnterPath, its error screen, and the three change operations of Setup.
#include "config/path_entry.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/file_queries.h"
#include "platform/base/ascii_case.h"
#include "platform/drives/drives.h"
#include "screen/chosen_directory.h"
#include "screen/main_screen.h"

namespace mirnovet {
namespace {

constexpr int kFieldWidth = 15;
constexpr std::size_t kShownLength = 14;
// The menu bar paints rows 3 and 4 up to this column; a typed line can run
// on past it.
constexpr int kMenuBarRight = 58;

// '/' separates as '\' does; a path is kept with backslashes only.
std::string WithBackslashes(std::string entry) {
  for (char& c : entry) {
    if (c == '/') c = '\\';
  }
  return entry;
}

// An entry whose third character is not a backslash names no absolute
// directory (ARC, C:ARC, \ARC), and one whose colon follows no letter ($:\ARC)
// names no drive; both are turned down without a disk access.
bool HasAcceptableForm(const std::string& entry) {
  if (entry.size() >= 2 && entry[1] == ':' && DriveLetter(entry[0]) == '\0') return false;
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

// "L:\..." with empty components and "." left out and ".." taken back, so
// that D:\.\.\ARCS\ is kept as the D:\ARCS it names. Other entries (a bare
// drive, a name in the current directory) are kept as they are.
std::string Normalised(const std::string& entry) {
  if (entry.size() <= 2 || entry[1] != ':') return entry;
  std::vector<std::string_view> components;
  std::string_view rest = std::string_view(entry).substr(2);
  while (!rest.empty()) {
    const std::size_t end = std::min(rest.find('\\'), rest.size());
    const std::string_view part = rest.substr(0, end);
    rest.remove_prefix(std::min(end + 1, rest.size()));
    if (part == "..") {
      if (!components.empty()) components.pop_back();
    } else if (!part.empty() && part != ".") {
      components.push_back(part);
    }
  }
  std::string path = entry.substr(0, 2);
  for (std::string_view part : components) path.append("\\").append(part);
  return path;
}

// Whether two paths lead to one directory. A disk image finds a name
// whatever its case, so two spellings of it may lead to one directory; the
// entry each names tells.
bool SameDirectory(const ResolvedPath& first, const ResolvedPath& second) {
  if (first.files != second.files) return false;
  if (first.hostPath == second.hostPath) return true;
  EntryInfo one, other;
  return first.files->LookUp(first.hostPath, one, FileSystem::Links::kFollow) == 0 &&
         second.files->LookUp(second.hostPath, other, FileSystem::Links::kFollow) == 0 &&
         one.SameFileAs(other);
}

// The accepted entry normalised and in upper case, as it is stored. Host
// names keep their case, so where the upper-case form would name another
// directory than the one just tested (tools and TOOLS side by side), or is
// too long for DOS because it spells out long host names, the tested
// directory's 8.3 path is stored instead: it names that directory alone and
// is the length DOS counts.
std::string StoredForm(const App& app, const std::string& entry) {
  std::string stored = UpperAscii(Normalised(entry));
  const auto tested = app.drives.Resolve(TestPath(entry));
  if (!tested) return stored;
  const auto used = app.drives.Resolve(TestPath(stored));
  const bool fits = stored.size() <= 3 + Drives::kMaxDirectoryLength;  // "L:\" + directory
  if (used && SameDirectory(*used, *tested) && fits) return stored;
  const std::string directory = app.drives.ShortDirectory(*tested);
  return directory.empty() ? std::string{tested->drive, ':'}
                           : std::string{tested->drive, ':', '\\'} + directory;
}

// The rows of the menu bar beside it: a long typed line leaves its tail
// there, which the menu bar, painting columns 1-58, would not cover.
void ClearBesideMenuBar(App& app) {
  const Cell blank{' ', TextScreen::kPrintAttribute};
  for (int row = 3; row <= 4; ++row) {
    app.screen.FillCells(row, kMenuBarRight + 1, kScreenColumns, blank);
  }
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

void ChangePath(App& app, std::string& setting, std::optional<ChosenDirectory>& chosen,
                const PanelField& field) {
  app.pathEntry = setting;
  EnterPath(app);
  setting = StoredForm(app, app.pathEntry);
  // The directory tested, which the stored form names now; a run checks
  // that it still does.
  chosen = IdentifyDirectory(app.drives, TestPath(app.pathEntry), ChosenDirectory::By::kSetup);
  ClearBesideMenuBar(app);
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
    app.pathEntry = WithBackslashes(screen.ReadLine("Enter new Drive and Path: "));
    if (!app.pathEntry.empty() && app.pathEntry.back() == '\\') app.pathEntry.pop_back();
    if (HasAcceptableForm(app.pathEntry) && DirectoryExists(app, app.pathEntry)) return;
    ShowPathNotFound(app);
  }
}

void ShowPathNotFound(App& app) {
  ShowErrorScreen(app, "Subdirectory not found");
  ShowMode(app, "MENU", Blink::kSteady);
}

void ChangeArchivePath(App& app) {
  ChangePath(app, app.settings.archivePath, app.chosen.archive, kArchiveField);
}
void ChangeCatalogPath(App& app) {
  ChangePath(app, app.settings.catalogPath, app.chosen.catalogue, kCatalogField);
}
void ChangeTemporaryPath(App& app) {
  ChangePath(app, app.settings.temporaryPath, app.chosen.temporary, kTemporaryField);
}

}  // namespace mirnovet
