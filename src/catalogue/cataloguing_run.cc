// The cataloguing run: one disk after another, with the Continue/Quit menu
// between them.
#include "catalogue/cataloguing_run.h"

#include <string>

#include "catalogue/disk_run.h"
#include "catalogue/file_failure.h"
#include "catalogue/run_window.h"
#include "platform/drives/disk_changer.h"
#include "platform/drives/drives.h"
#include "screen/main_screen.h"
#include "screen/menu_bar.h"

namespace mirnovet {
namespace {

enum class NextStep { kContinue, kQuit };

NextStep ContinueMenu(App& app) {
  MenuTable& menu = app.menu;
  menu.selection = 1;
  for (;;) {
    FillMenu(menu, {{"Continue", "Catalog more archives "}, {"Quit", "Return to main menu   "}});
    const std::string choice = RunMenu(app);
    if (choice == "C") return NextStep::kContinue;
    if (choice == "Q") return NextStep::kQuit;
    menu.selection = 1;
  }
}

// Whether the archive drive is the changer's and the disk in it could not
// be opened: the run names it, and Continue goes on to the next.
bool ReportedUnusableDisk(App& app) {
  const DiskChanger* changer = app.changer;
  if (changer == nullptr || changer->Trouble().empty() ||
      app.drives.DriveOf(app.settings.archivePath) != changer->Drive()) {
    return false;
  }
  DrawRunWindow(app.screen, changer->Title());
  ReportFileFailure(app, changer->Title(), changer->Trouble());
  return true;
}

}  // namespace

void CatalogArchives(App& app) {
  for (;;) {
    if (!ReportedUnusableDisk(app)) {
      // What a disk's run finds (its directories, dir's listing) is kept
      // for that run only: between disks the user may change anything.
      const DrivesHold held(app.drives);
      if (CatalogueDisk(app) == DiskOutcome::kFailed) break;
    }
    ClearPromptRows(app);
    ShowMode(app, "DISK", Blink::kBlinking);
    if (ContinueMenu(app) == NextStep::kQuit) break;
    // The next disk goes in before its run starts.
    if (app.changer != nullptr &&
        app.drives.DriveOf(app.settings.archivePath) == app.changer->Drive()) {
      app.changer->InsertNext(app.drives);
    }
  }
  ClearRunWindowArea(app.screen);
  ShowMode(app, "MENU", Blink::kSteady);
}

}  // namespace mirnovet
