// The archive directory listing: "dir /w" on the archive path with a typed
// pattern, shown line by line in a scrolling window, twelve lines at a time.
#include "catalogue/archive_listing.h"

#include <cerrno>
#include <string>
#include <utility>

#include "catalogue/file_failure.h"
#include "catalogue/line_reader.h"
#include "catalogue/run_paths.h"
#include "console/window.h"
#include "platform/dos/command_interpreter.h"
#include "platform/drives/drives.h"
#include "platform/process/exit_cleanup.h"
#include "screen/main_screen.h"

namespace mirnovet {
namespace {

const WindowSpec kListingWindow{.left = 2,
                                .top = 12,
                                .right = 78,
                                .bottom = 22,
                                .title = "Archive directory",
                                .frameStyle = 1,
                                .explodeFlag = 0,
                                .foreground = 7,
                                .background = 0,
                                .page = 0,
                                .scrollLines = 1};
constexpr int kLinesPerPage = 12;
// A listing of just the header lines names no archive.
constexpr int kLinesWithoutArchives = 4;

std::string ReadPattern(App& app) {
  ClearPromptRows(app);
  ShowMode(app, "ENTRY", Blink::kSteady);
  app.screen.Locate(3, 1);
  std::string pattern = app.screen.ReadLine("Search for (*,? ok; default = *.ARC): ");
  return pattern.empty() ? "*.ARC" : pattern;
}

void PrintInWindow(App& app, std::string_view text) {
  app.screen.Locate(app.screen.CursorRow(), 3);
  app.screen.PrintText(text);
}

// Shows the listing file; returns the number of lines it held, or -1 with
// the reason in `error` when it cannot be read.
int ShowListing(App& app, const RunFile& file, std::string& error) {
  LineReader listing;
  if (file.files == nullptr) {
    error = DescribeFileError(ENOENT);
    return -1;
  }
  if (!listing.Open(*file.files, file.path, error, file.made)) return -1;
  int lineCount = 0;
  while (!listing.AtEnd()) {
    ++lineCount;
    PrintInWindow(app, listing.ReadLine());
    ScrollWindow(app.screen, kListingWindow);
    if (lineCount % kLinesPerPage == 0) {
      ShowMode(app, "PAUSE", Blink::kSteady);
      PrintInWindow(app, "More...");
      WaitKey(app);
      ShowMode(app, "WAIT", Blink::kBlinking);
    }
  }
  if (!listing.ReadError().empty()) {
    error = listing.ReadError();
    return -1;
  }
  listing.Close();
  return lineCount;
}

struct Outcome {
  int lineCount = 0;
  std::string failedPath;  // "" when the listing was shown and deleted
  std::string reason;
};

// Shows the listing that the command made and deletes it. A refused line
// ran nothing: no listing left from an earlier time is shown in its place,
// and the path and pattern that made the line are named instead.
Outcome ShowAndDeleteListing(App& app, const RunFile& listing, const RunPaths& paths,
                             const std::string& pattern) {
  Outcome outcome;
  if (app.interpreter.Refused()) {
    outcome.failedPath = JoinDosPath(paths.archivePath, pattern);
    outcome.reason = kNoRedirectionInPaths;
    return outcome;
  }
  std::string failure = app.interpreter.RedirectionError();
  if (failure.empty()) outcome.lineCount = ShowListing(app, listing, failure);
  if (std::string removed = listing.Remove(); !removed.empty() && failure.empty()) {
    failure = std::move(removed);
  }
  if (!failure.empty()) {
    outcome.failedPath = paths.directoryListing;
    outcome.reason = failure;
  } else if (!app.interpreter.UnreadableDirectory().empty()) {
    // Its header lines are shown, and then why no archive could be.
    outcome.failedPath = DirectoryDosName(paths.archivePath);
    outcome.reason = app.interpreter.UnreadableDirectory();
  }
  return outcome;
}

void ClearListingArea(App& app) {
  app.screen.Locate(11, 1);
  for (int row = 11; row <= 23; ++row) app.screen.PrintLine(std::string(80, ' '));
}

}  // namespace

void ListArchives(App& app) {
  const std::string pattern = ReadPattern(app);
  ClearPromptRows(app);
  ShowMode(app, "WAIT", Blink::kBlinking);
  DrawWindow(app.screen, kListingWindow);

  const RunPaths paths = RunPaths::For(app.settings);
  // A stored path that has come to name another directory is not listed.
  if (std::string drifted, reason; !PathsStillChosen(app, false, drifted, reason)) {
    ReportFileFailure(app, drifted, reason);
    ClearListingArea(app);
    ShowMode(app, "MENU", Blink::kSteady);
    return;
  }
  RunFile listing = RunFileFor(app.drives, paths.directoryListing);
  ProtectCatalogue(app, paths);
  listing.RegisterTemporary();
  app.screen.Locate(21, 3);
  app.interpreter.Run(paths.WideDirectoryCommand(pattern));
  listing.Identify(app.interpreter.RedirectionFile());
  const Outcome outcome = ShowAndDeleteListing(app, listing, paths, pattern);
  listing.UnregisterTemporary();

  if (outcome.failedPath.empty()) {
    if (outcome.lineCount == kLinesWithoutArchives) {
      app.screen.PrintText("No archives on this disk");
    }
    ShowMode(app, "PAUSE", Blink::kSteady);
    app.screen.Locate(3, 1);
    app.screen.PrintText("Press any key to continue ");
    WaitKey(app);
  } else {
    ReportFileFailure(app, outcome.failedPath, outcome.reason);
  }
  ClearListingArea(app);
  ShowMode(app, "MENU", Blink::kSteady);
}

}  // namespace mirnovet
