// The Setup menu: one item per path setting, and Quit back to the main menu.
#include "config/setup_menu.h"

#include "config/path_entry.h"
#include "screen/main_screen.h"
#include "screen/menu_bar.h"

namespace mirnovet {
namespace {

struct PathChange {
  std::string_view letter;
  void (*change)(App&);
  int selection;  // the item shown selected afterwards
};

constexpr PathChange kChanges[] = {
    {"A", ChangeArchivePath, 1}, {"C", ChangeCatalogPath, 2}, {"T", ChangeTemporaryPath, 3}};

}  // namespace

void SetupMenu(App& app) {
  MenuTable& menu = app.menu;
  menu.selection = 1;
  menu.count = 4;
  for (;;) {
    FillMenu(menu, {{"Archives", "Redefine drive and path for archive files  "},
                    {"Catalog", "Redefine drive and path of catalog files   "},
                    {"Temporary files", "Redefine drive and path for temporary files"},
                    {"Quit", "Return to main menu                         "}});
    const std::string choice = RunMenu(app);
    if (choice == "Q") return;
    menu.selection = 1;
    for (const auto& [letter, change, selection] : kChanges) {
      if (choice != letter) continue;
      ClearPromptRows(app);
      change(app);
      menu.selection = selection;
    }
  }
}

}  // namespace mirnovet
