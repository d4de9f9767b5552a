// The program proper: the drives and the command interpreter of the
// emulated DOS world, the program-wide state, start-up and the main menu.
#include "shell/program.h"

#include "platform/dos/command_interpreter.h"
#include "platform/drives/drives.h"
#include "shell/main_menu.h"
#include "shell/startup.h"

namespace mirnovet {

int RunMirnovet(TextScreen& screen, InterruptedWrite catalogueWrites, StartingDrives& start,
                ArchiveFormats formats, MemberChecks checks, ArchiveLedger* ledger,
                RecordedDisks recorded) {
  CommandInterpreter interpreter(start.drives, screen);
  interpreter.SetArchiveFormats(formats);
  App app(screen, start.drives, interpreter);
  app.formats = formats;
  app.memberChecks = checks;
  app.catalogueWrites = catalogueWrites;
  app.changer = start.changer.get();
  app.ledger = ledger;
  app.recordedDisks = recorded;
  StartUp(app);
  return MainMenu(app);
}

}  // namespace mirnovet
