// The archive directory listing: "dir /w" on the archive path with a typed
// pattern, shown line by line in a scrolling window, twelve lines at a time.
#include "catalogue/archive_listing.h"

#include <unistd.h>

#include <string>

#include "catalogue/line_reader.h"
#include "catalogue/run_paths.h"
#include "console/window.h"
#include "platform/command_interpreter.h"
#include "platform/drives.h"
#include "platform/exit_cleanup.h"
#include "shell/main_screen.h"

namespace mirnovet {
namespace {

const WindowSpec kListingWindow{2, 12, 78, 22, "Archive directory", 1, 0, 7, 0, 0, 1};
constexpr int kLinesPerPage = 12;
// A listing of just the header lines names no archive.
constexpr int kLinesWithoutArchives = 4;

std::string ReadPattern(App& app) {
  ClearPromptRows(app);
  ShowMode(app, "ENTRY", false);
  app.screen.Locate(3, 1);
  std::string pattern = app.screen.ReadLine("Search for (*,? ok; default = *.ARC): ");
  return pattern.empty() ? "*.ARC" : pattern;
}

void PrintInWindow(App& app, std::string_view text) {
  app.screen.Locate(app.screen.CursorRow(), 3);
  app.screen.PrintText(text);
}

// Shows the listing file; returns the number of lines it held. A listing
// that cannot be opened says so in the window.
int ShowListing(App& app, const std::string& hostPath) {
  LineReader listing;
  std::string error;
  if (!listing.Open(hostPath, error)) {
    PrintInWindow(app, "Cannot read the directory listing: " + error);
    ScrollWindow(app.screen, kListingWindow);
    return 0;
  }
  int lineCount = 0;
  while (!listing.AtEnd()) {
    ++lineCount;
    PrintInWindow(app, listing.ReadLine());
    ScrollWindow(app.screen, kListingWindow);
    if (lineCount % kLinesPerPage == 0) {
      ShowMode(app, "PAUSE", false);
      PrintInWindow(app, "More...");
      WaitKey(app);
      ShowMode(app, "WAIT", true);
    }
  }
  listing.Close();
  return lineCount;
}

void ClearListingArea(App& app) {
  app.screen.Locate(11, 1);
  for (int row = 11; row <= 23; ++row) app.screen.PrintLine(std::string(80, ' '));
}

}  // namespace

void ListArchives(App& app) {
  const std::string pattern = ReadPattern(app);
  ClearPromptRows(app);
  ShowMode(app, "WAIT", true);
  DrawWindow(app.screen, kListingWindow);

  const RunPaths paths = RunPaths::For(app.settings);
  const std::string hostListing = HostPathFor(app.drives, paths.directoryListing);
  RegisterTemporaryFile(hostListing);
  app.screen.Locate(21, 3);
  app.interpreter.Run(paths.WideDirectoryCommand(pattern));
  const int lineCount = ShowListing(app, hostListing);
  if (!hostListing.empty()) ::unlink(hostListing.c_str());
  UnregisterTemporaryFile(hostListing);

  if (lineCount == kLinesWithoutArchives) app.screen.PrintText("No archives on this disk");
  ShowMode(app, "PAUSE", false);
  app.screen.Locate(3, 1);
  app.screen.PrintText("Press any key to continue ");
  WaitKey(app);
  ClearListingArea(app);
  ShowMode(app, "MENU", false);
}

}  // namespace mirnovet
