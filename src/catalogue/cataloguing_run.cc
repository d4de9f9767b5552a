// The cataloguing run: "dir" on the archive path, "pkarc v" on every archive
// found, one catalogue line per archived file, then the Continue/Quit menu
// for the next disk.
#include "catalogue/cataloguing_run.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <utility>

#include "catalogue/catalogue_file.h"
#include "catalogue/file_failure.h"
#include "catalogue/line_reader.h"
#include "catalogue/listing_parser.h"
#include "catalogue/run_paths.h"
#include "console/file_queries.h"
#include "console/window.h"
#include "platform/command_interpreter.h"
#include "platform/drives.h"
#include "platform/exit_cleanup.h"
#include "screen/main_screen.h"
#include "screen/menu_bar.h"

namespace mirnovet {
namespace {

const WindowSpec kRunWindow{55, 7, 78, 23, "", 1, 0, 7, 0, 0, 1};
constexpr int kProgressRow = 22;     // bottom - 1
constexpr int kProgressColumn = 56;  // left + 1
constexpr int kInsideRight = 78;     // right
constexpr int kFrameRight = 79;
// Left of the window the rows below the progress row are the main screen's
// empty ones, where a message that ran past the window wraps to.
constexpr int kLeftOfWindow = 53;
constexpr int kDirectoryHeaderLines = 4;

enum class LineEnd { kNone, kBreak };

// The archiver follows its end marker with this note when it found damage.
bool IsDamageNote(std::string_view line) {
  return line.starts_with("Archive damaged at byte ");
}

std::string UpperCase(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

// One disk's run, from the "Cataloging archives..." message to the deleted
// temporary files. A file that cannot be opened, written or deleted ends the
// run with a message on the prompt rows.
class DiskRun {
 public:
  explicit DiskRun(App& app)
      : app_(app), paths_(RunPaths::For(app.settings)), catalogueFile_(app.catalogueWrites) {}

  // True when the run reached the closing menu; false after a failure, which
  // has been reported and cleaned up.
  bool Run();

 private:
  void Announce();
  bool ReadDirectoryHeader(LineReader& listing, std::string& volumeLabel);
  bool CatalogArchive(std::string_view line, const std::string& volumeLabel);
  void Progress(std::string_view text, LineEnd end);
  void KeepMessageInWindow();
  // Runs a command whose output goes to the temporary file `dosPath`; false
  // (reported and cleaned up) when the line was refused because `subject`
  // holds a character that would redirect it, or when that file could not
  // be made or written.
  bool RunCommand(const std::string& commandLine, const std::string& subject,
                  const std::string& dosPath);
  RunFile HostPath(const std::string& dosPath);
  bool OpenForReading(LineReader& reader, const RunFile& file, const std::string& dosPath);
  bool Fail(const std::string& dosPath, const std::string& reason);
  // Deletes both temporary files. One that is there but cannot be deleted
  // gives false, with its DOS path and the reason.
  bool RemoveTemporaryFiles(std::string& failedPath, std::string& reason);

  App& app_;
  RunPaths paths_;
  RunFile listingHost_;
  RunFile archiverListingHost_;
  // The host paths are found once per run: the names do not change, and
  // looking them up again for every archive would cost a run of 20,000
  // archives a lookup each time.
  RunFile catalogueHost_;
  // The catalogue this run appends to, once it has been opened: a file
  // deleted or put in its place during the run is not written to.
  std::optional<CatalogueFile::Identity> catalogue_;
  LineReader archiverListing_;   // one buffer for every archive's listing
  CatalogueFile catalogueFile_;  // and one for every archive's lines
};

bool DiskRun::Run() {
  Announce();
  DrawWindow(app_.screen, kRunWindow);
  listingHost_ = HostPath(paths_.directoryListing);
  archiverListingHost_ = HostPath(paths_.archiverListing);
  catalogueHost_ = HostPath(paths_.catalogue);
  listingHost_.RegisterTemporary();
  archiverListingHost_.RegisterTemporary();
  std::string error;
  if (catalogueHost_.files != nullptr &&
      !MendCatalogueEnd(*catalogueHost_.files, catalogueHost_.path, error)) {
    return Fail(paths_.catalogue, error);
  }

  app_.screen.Locate(kProgressRow, kProgressColumn);
  if (!RunCommand(paths_.DirectoryCommand(), paths_.archivePath, paths_.directoryListing)) {
    return false;
  }
  LineReader listing;
  if (!OpenForReading(listing, listingHost_, paths_.directoryListing)) return false;
  std::string volumeLabel;
  if (ReadDirectoryHeader(listing, volumeLabel)) {
    for (int archives = 0;; ++archives) {
      if (listing.AtEnd()) {
        Progress(archives == 0 ? "No archives found" : "No more archives", LineEnd::kBreak);
        break;
      }
      const std::string_view line = listing.ReadLine();
      if (IsSummaryLine(line)) break;
      if (!CatalogArchive(line, volumeLabel)) return false;
    }
  }
  listing.Close();
  std::string failedPath;
  if (!RemoveTemporaryFiles(failedPath, error)) {
    ReportFileFailure(app_, failedPath, error);
    return false;
  }
  return true;
}

void DiskRun::Announce() {
  TextScreen& screen = app_.screen;
  ShowMode(app_, "WAIT", true);
  ClearPromptRows(app_);
  screen.Locate(3, 1);
  screen.PrintText("Cataloging archives...");
  screen.Locate(4, 1);
  std::string name = paths_.catalogue;
  name.push_back('\0');
  std::int16_t exists = 0;
  FileExists(app_.drives, name, exists);
  screen.PrintText(exists == -1 ? "Appending to " : "Creating ");
  screen.PrintText("catalog file ");
  screen.PrintText(UpperCase(app_.settings.catalogFileName));
}

// Lines 1-4 of the listing: the volume label stands on line 2. A listing
// that ends before them (a drive that is not ready) is said so in the window.
bool DiskRun::ReadDirectoryHeader(LineReader& listing, std::string& volumeLabel) {
  for (int line = 1; line <= kDirectoryHeaderLines; ++line) {
    if (listing.AtEnd()) {
      if (line <= 2)
        Progress("No directory listing", LineEnd::kBreak);
      else
        Progress("No more archives", LineEnd::kBreak);
      return false;
    }
    const std::string_view text = listing.ReadLine();
    if (line == 2) {
      volumeLabel = ParseVolumeLine(text);
      Progress("Volume: " + volumeLabel, LineEnd::kBreak);
    }
  }
  return true;
}

bool DiskRun::CatalogArchive(std::string_view line, const std::string& volumeLabel) {
  const ArchiveLine archive = ParseArchiveLine(line);
  Progress("Archive: " + archive.name, LineEnd::kBreak);
  if (!RunCommand(paths_.ArchiverCommand(archive.name, archive.extension),
                  JoinDosPath(paths_.archivePath, archive.name + "." + archive.extension),
                  paths_.archiverListing)) {
    return false;
  }

  LineReader& entries = archiverListing_;
  if (!OpenForReading(entries, archiverListingHost_, paths_.archiverListing)) return false;
  CatalogueFile& catalogue = catalogueFile_;
  std::string error;
  if (catalogueHost_.files == nullptr) return Fail(paths_.catalogue, DescribeFileError(ENOENT));
  if (!catalogue.Open(*catalogueHost_.files, catalogueHost_.path, error, catalogue_)) {
    return Fail(paths_.catalogue, error);
  }
  catalogue_ = catalogue.identity();

  bool started = false;
  while (!entries.AtEnd()) {
    if (IsEntryListStart(entries.ReadLine())) {
      started = true;
      break;
    }
  }
  bool ended = false;
  while (started && !entries.AtEnd()) {
    const std::string_view entryLine = entries.ReadLine();
    if (IsEntryListEnd(entryLine)) {
      ended = true;
      break;
    }
    const ArchiveEntry entry = ParseEntryLine(entryLine);
    Progress(std::string("  ").append(entry.fileName), LineEnd::kNone);
    catalogue.AppendRecord({entry.fileName, archive.name, volumeLabel, entry.columns13to21,
                            entry.columns34to40, entry.columns44to47, entry.date, entry.time});
  }
  // The lister says after its end marker where an archive is damaged.
  if (!started) {
    Progress("  (cannot be read)", LineEnd::kBreak);
  } else if (!ended) {
    Progress("  (listing incomplete)", LineEnd::kBreak);
  } else if (!entries.AtEnd() && IsDamageNote(entries.ReadLine())) {
    Progress("  (damaged archive)", LineEnd::kBreak);
  }
  if (!catalogue.Close(error)) return Fail(paths_.catalogue, error);
  entries.Close();
  return true;
}

void DiskRun::Progress(std::string_view text, LineEnd end) {
  TextScreen& screen = app_.screen;
  screen.Locate(kProgressRow, kProgressColumn);
  if (end == LineEnd::kBreak) {
    screen.PrintLine(text);
  } else {
    screen.PrintText(text);
  }
  ScrollWindow(screen, kRunWindow);
}

// A listing cut short by a full disk would be read as a damaged archive and
// its torn last line catalogued; a stale one left from an earlier run, where
// the file cannot be made, would be read as this disk's.
bool DiskRun::RunCommand(const std::string& commandLine, const std::string& subject,
                         const std::string& dosPath) {
  const TextScreen& screen = app_.screen;
  const bool onProgressRow =
      screen.cursorRow() == kProgressRow && screen.cursorColumn() == kProgressColumn;
  app_.interpreter.Run(commandLine);
  if (onProgressRow) KeepMessageInWindow();
  if (app_.interpreter.Refused()) return Fail(subject, std::string(kNoRedirectionInPaths));
  const std::string& error = app_.interpreter.RedirectionError();
  return error.empty() || Fail(dosPath, error);
}

// A command run from the window's progress row prints its messages there,
// and a long one runs on past the frame to column 80 and the row below.
// Such a message is taken off the screen again and shown as the window's
// own lines.
void DiskRun::KeepMessageInWindow() {
  TextScreen& screen = app_.screen;
  const int endRow = screen.cursorRow();
  const int endColumn = screen.cursorColumn();
  if (endRow == kProgressRow && endColumn == kProgressColumn) return;  // it printed nothing
  std::string message;
  auto take = [&](int row, int first, int last) {
    for (int column = first; column <= last; ++column) {
      message.push_back(static_cast<char>(screen.At(row, column).character));
    }
  };
  take(kProgressRow, kProgressColumn, kScreenColumns);
  for (int row = kProgressRow + 1; row <= std::min(endRow, kScreenRows - 1); ++row) {
    take(row, 1, row < endRow ? kLeftOfWindow : std::min(endColumn - 1, kLeftOfWindow));
  }
  const Cell blank{' ', TextScreen::kPrintAttribute};
  screen.FillCells(kProgressRow, kProgressColumn, kInsideRight, blank);
  screen.PutCell(kProgressRow, kFrameRight, screen.At(kProgressRow - 1, kFrameRight).character,
                 screen.At(kProgressRow - 1, kFrameRight).attribute);
  screen.FillCells(kProgressRow, kFrameRight + 1, kScreenColumns, blank);
  for (int row = kProgressRow + 1; row <= kScreenRows - 1; ++row) {
    screen.FillCells(row, 1, kLeftOfWindow, blank);
  }
  message.erase(message.find_last_not_of(' ') + 1);
  constexpr std::size_t kInsideWidth = kInsideRight - kProgressColumn + 1;
  for (std::string_view rest = message; !rest.empty();) {
    std::size_t length = std::min(rest.size(), kInsideWidth);
    if (length < rest.size()) {
      const std::size_t space = rest.rfind(' ', length);
      if (space != std::string_view::npos && space > 0) length = space;
    }
    Progress(rest.substr(0, length), LineEnd::kBreak);
    rest.remove_prefix(length);
    while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
  }
}

RunFile DiskRun::HostPath(const std::string& dosPath) {
  return RunFileFor(app_.drives, dosPath);
}

bool DiskRun::OpenForReading(LineReader& reader, const RunFile& file, const std::string& dosPath) {
  if (file.files == nullptr) return Fail(dosPath, DescribeFileError(ENOENT));
  std::string error;
  if (reader.Open(*file.files, file.path, error)) return true;
  return Fail(dosPath, error);
}

// Reports a file that cannot be used, cleans up and gives the screen back.
// The first failure is the one named: one while cleaning up is not.
bool DiskRun::Fail(const std::string& dosPath, const std::string& reason) {
  std::string ignoredPath, ignoredReason;
  RemoveTemporaryFiles(ignoredPath, ignoredReason);
  ReportFileFailure(app_, dosPath, reason);
  return false;
}

// Deleting a temporary file that was never made is not worth a word.
bool DiskRun::RemoveTemporaryFiles(std::string& failedPath, std::string& reason) {
  bool ok = true;
  const std::pair<const RunFile*, const std::string*> files[] = {
      {&listingHost_, &paths_.directoryListing}, {&archiverListingHost_, &paths_.archiverListing}};
  for (const auto& [file, dosPath] : files) {
    if (const int error = file->Remove(); error != 0 && ok) {
      ok = false;
      failedPath = *dosPath;
      reason = DescribeFileError(error);
    }
    file->UnregisterTemporary();
  }
  return ok;
}

enum class NextStep { kContinue, kQuit };

NextStep ContinueMenu(App& app) {
  MenuTable& menu = app.menu;
  menu.count = 2;
  menu.selection = 1;
  for (;;) {
    menu.Item(1) = {"Continue", "Catalog more archives ", 1};
    menu.Item(2) = {"Quit", "Return to main menu   ", 1};
    for (int slot = 3; slot <= MenuTable::kSlots; ++slot) menu.Item(slot).name.clear();
    const std::string choice = RunMenu(app);
    if (choice == "C") return NextStep::kContinue;
    if (choice == "Q") return NextStep::kQuit;
    menu.selection = 1;
  }
}

// The run window and its shadow, and what a command's message printed in
// it may have run on to: past its right edge to column 80, and from there
// on to the rows below, which the main screen does not use.
void ClearRunWindowArea(App& app) {
  const std::string windowBlanks(27, ' ');  // columns 54-80
  for (int row = 6; row <= 24; ++row) {
    app.screen.Locate(row, 54);
    app.screen.PrintText(windowBlanks);
  }
  const std::string leftBlanks(kLeftOfWindow, ' ');
  for (int row = kProgressRow; row <= 24; ++row) {
    app.screen.Locate(row, 1);
    app.screen.PrintText(leftBlanks);
  }
}

}  // namespace

void CatalogArchives(App& app) {
  for (;;) {
    if (!DiskRun(app).Run()) break;
    ClearPromptRows(app);
    ShowMode(app, "DISK", true);
    if (ContinueMenu(app) == NextStep::kQuit) break;
  }
  ClearRunWindowArea(app);
  ShowMode(app, "MENU", false);
}

}  // namespace mirnovet
