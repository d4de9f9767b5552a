// Start-up: the Settings' defaults and the fixed screen.
#include "shell/startup.h"

#include <string>

#include "console/file_queries.h"
#include "screen/chosen_directory.h"
#include "screen/main_screen.h"

namespace mirnovet {

void StartUp(App& app) {
  app.screen.ClearScreen();
  app.settings.catalogFileName = "CATALOG.TXT";
  InitSettings(app);
  DrawTitleLines(app);
  DrawSettingsPanel(app);
  app.menu.selection = 1;
}

void InitSettings(App& app) {
  Settings& settings = app.settings;
  settings.archivePath = "A:";
  std::string drive = "x:";
  CurrentDrive(app.drives, drive);
  std::string directory(64, '\0');
  CurrentDirectory(app.drives, directory);
  int length = 0;
  RemoveChar(directory, std::string(1, '\0'), length);
  settings.catalogPath = drive + "\\" + directory.substr(0, static_cast<std::size_t>(length));
  settings.temporaryPath = settings.catalogPath;
  // What the stored text names now is the directory the program started
  // in; a run checks that it still does.
  app.chosen.catalogue =
      IdentifyDirectory(app.drives, settings.catalogPath, ChosenDirectory::By::kStartUp);
  app.chosen.temporary = app.chosen.catalogue;
}

}  // namespace mirnovet
