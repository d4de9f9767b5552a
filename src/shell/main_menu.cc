// MainMenu's loop and ConfirmQuit.
#include "shell/main_menu.h"

#include "catalogue/archive_listing.h"
#include "catalogue/cataloguing_run.h"
#include "config/setup_menu.h"
#include "screen/menu_bar.h"

namespace mirnovet {
namespace {

// The trailing blanks make every description cover the longest one when
// the highlight moves.
void FillMainMenu(MenuTable& menu) {
  FillMenu(menu, {
                     {"Setup", "Change configuration           "},
                     {"Directory", "List archives in archive path    "},
                     {"Go", "Add archived files to catalog         "},
                     {"Quit", "Quit program                   "},
                 });
}

void FillQuitMenu(MenuTable& menu) {
  FillMenu(menu, {
                     {"No", "Return to main menu"},
                     {"Yes", "Exit Mirnovet      "},
                 });
}

// The item that the next pass of the main menu selects.
constexpr int kSetupItem = 1;
constexpr int kDirectoryItem = 2;
constexpr int kGoItem = 3;

}  // namespace

int MainMenu(App& app) {
  for (;;) {
    FillMainMenu(app.menu);
    const std::string choice = RunMenu(app);
    int next = kSetupItem;  // also after Esc
    if (choice == "S") {
      SetupMenu(app);
      next = kSetupItem;
    } else if (choice == "D") {
      ListArchives(app);
      next = kDirectoryItem;
    } else if (choice == "G") {
      CatalogArchives(app);
      next = kDirectoryItem;
    } else if (choice == "Q") {
      if (ConfirmQuit(app) == QuitAnswer::kConfirmed) return kQuitExitStatus;
      next = kGoItem;
    }
    app.menu.selection = next;
  }
}

QuitAnswer ConfirmQuit(App& app) {
  FillQuitMenu(app.menu);
  app.menu.selection = 1;
  if (RunMenu(app) != "Y") return QuitAnswer::kDeclined;
  app.screen.ClearScreen();
  // Shown now, whenever the last refresh was: a terminal without an
  // alternate screen keeps what it shows when the program ends.
  app.screen.Refresh();
  return QuitAnswer::kConfirmed;
}

}  // namespace mirnovet
