// One disk of the cataloguing run, and its file protocol: "dir" on the
// archive path into temp0.$$$, "pkarc v" on every archive found into
// temp1.$$$, each listing read back and one catalogue line appended per
// archived file, the temporary files deleted at the end.
#include "catalogue/disk_run.h"

#include <unistd.h>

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
#include "catalogue/run_window.h"
#include "console/file_queries.h"
#include "platform/base/ascii_case.h"
#include "platform/dos/arc_lister.h"
#include "platform/dos/command_interpreter.h"
#include "platform/drives/drives.h"
#include "platform/process/exit_cleanup.h"
#include "screen/main_screen.h"

namespace mirnovet {
namespace {

constexpr int kDirectoryHeaderLines = 4;

// The archiver follows its end marker with this note when it found damage.
bool IsDamageNote(std::string_view line) {
  return line.starts_with(kArchiveDamagedAt);
}

// One disk's run, from the "Cataloging archives..." message to the deleted
// temporary files. A file that cannot be opened, written or deleted ends the
// run with a message on the prompt rows.
class DiskRun {
 public:
  explicit DiskRun(App& app)
      : app_(app),
        paths_(RunPaths::For(app.settings, app.formats)),
        catalogueFile_(app.catalogueWrites) {}

  // True when the run reached the closing menu; false after a failure, which
  // has been reported and cleaned up.
  bool Run();
  // After a false Run: whether it was the archive directory that could not
  // be read.
  bool DiskUnreadable() const { return diskUnreadable_; }

 private:
  void Announce();
  bool ArchiveDirectoryThere() const;
  bool ReadDirectoryHeader(LineReader& listing, std::string& volumeLabel);
  // False after a failure; `unread` says whether the archive could not be
  // read at all.
  bool CatalogArchive(std::string_view line, const std::string& volumeLabel, bool& unread);
  // Whether `info` is one of the temporary files this run wrote.
  bool IsTemporaryFile(const EntryInfo& info) const;
  void Progress(std::string_view text, LineEnd end) { ProgressLine(app_.screen, text, end); }
  // Runs a command whose output goes to the temporary file `dosPath`; false
  // (reported and cleaned up) when the line was refused because `subject`
  // holds a character that would redirect it, or when that file could not
  // be made or written.
  bool RunCommand(const std::string& commandLine, std::string_view subject,
                  const std::string& dosPath, RunFile& file);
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
  bool diskUnreadable_ = false;
  // Every archive's command line and progress line are built in these,
  // which keep their room from one archive to the next.
  std::string command_;
  std::string progress_;
  LineReader archiverListing_;   // one buffer for every archive's listing
  CatalogueFile catalogueFile_;  // and one for every archive's lines
};

bool DiskRun::Run() {
  Announce();
  DrawRunWindow(app_.screen, app_.drives.DiskName(app_.drives.DriveOf(paths_.archivePath)));
  // A stored path that has come to name another directory is not read.
  if (std::string drifted, reason; !PathsStillChosen(app_, true, drifted, reason)) {
    return Fail(drifted, reason);
  }
  listingHost_ = HostPath(paths_.directoryListing);
  archiverListingHost_ = HostPath(paths_.archiverListing);
  catalogueHost_ = HostPath(paths_.catalogue);
  listingHost_.RegisterTemporary();
  archiverListingHost_.RegisterTemporary();
  ProtectCatalogue(app_, paths_);
  std::string error;
  if (catalogueHost_.files != nullptr &&
      !MendCatalogueEnd(*catalogueHost_.files, catalogueHost_.path, error)) {
    return Fail(paths_.catalogue, error);
  }

  LocateProgressRow(app_.screen);
  if (!RunCommand(paths_.DirectoryCommand(), paths_.archivePath, paths_.directoryListing,
                  listingHost_)) {
    return false;
  }
  // A directory that cannot be read is not an empty disk.
  if (const std::string& unreadable = app_.interpreter.UnreadableDirectory(); !unreadable.empty()) {
    diskUnreadable_ = true;
    return Fail(DirectoryDosName(paths_.archivePath), unreadable);
  }
  LineReader listing;
  if (!OpenForReading(listing, listingHost_, paths_.directoryListing)) return false;
  std::string volumeLabel;
  int archives = 0;
  int unreadArchives = 0;
  if (ReadDirectoryHeader(listing, volumeLabel)) {
    for (;; ++archives) {
      if (listing.AtEnd()) {
        if (!listing.ReadError().empty()) return Fail(paths_.directoryListing, listing.ReadError());
        Progress(archives > 0              ? "No more archives"
                 : ArchiveDirectoryThere() ? "No archives found"
                                           : "No such directory",
                 LineEnd::kBreak);
        break;
      }
      const std::string_view line = listing.ReadLine();
      if (IsSummaryLine(line)) break;
      bool unread = false;
      if (!CatalogArchive(line, volumeLabel, unread)) return false;
      if (unread) ++unreadArchives;
    }
  }
  listing.Close();
  // A disk whose archives were not all read does not end as if they were.
  if (unreadArchives > 0) {
    ProgressMessage(app_.screen, "Not read: " + std::to_string(unreadArchives) + " of " +
                                     std::to_string(archives));
  }
  std::string failedPath;
  if (!RemoveTemporaryFiles(failedPath, error)) {
    ReportFileFailure(app_, failedPath, error);
    return false;
  }
  return true;
}

// A disk without the archive path says so, as batch mode says it of
// that disk, rather than that it holds no archives.
bool DiskRun::ArchiveDirectoryThere() const {
  const std::optional<ResolvedPath> directory = app_.drives.Resolve(paths_.archivePath);
  return directory && directory->kind == EntryKind::kDirectory;
}

void DiskRun::Announce() {
  TextScreen& screen = app_.screen;
  ShowMode(app_, "WAIT", Blink::kBlinking);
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
  screen.PrintText(UpperAscii(app_.settings.catalogFileName));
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

bool DiskRun::CatalogArchive(std::string_view line, const std::string& volumeLabel, bool& unread) {
  const ArchiveLine archive = ParseArchiveLine(line);
  progress_.assign("Archive: ").append(archive.name);
  Progress(progress_, LineEnd::kBreak);
  const std::string_view archivePath =
      paths_.ArchiverCommand(archive.name, archive.extension, command_);
  if (!RunCommand(command_, archivePath, paths_.archiverListing, archiverListingHost_)) {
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
  EntryInfo catalogueFile;
  catalogueFile.device = catalogue_->device;
  catalogueFile.inode = catalogue_->inode;
  if (IsTemporaryFile(catalogueFile)) return Fail(paths_.catalogue, "it is a temporary file");
  app_.interpreter.ProtectFile(catalogueFile);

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
  // A listing that could not be read to its end is not catalogued.
  if (!entries.ReadError().empty()) return Fail(paths_.archiverListing, entries.ReadError());
  if (!started) {
    unread = true;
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

// A listing cut short by a full disk would be read as a damaged archive and
// its torn last line catalogued; a stale one left from an earlier run, where
// the file cannot be made, would be read as this disk's.
bool DiskRun::RunCommand(const std::string& commandLine, std::string_view subject,
                         const std::string& dosPath, RunFile& file) {
  const bool onProgressRow = AtProgressRow(app_.screen);
  app_.interpreter.Run(commandLine);
  file.Identify(app_.interpreter.RedirectionFile());
  if (onProgressRow) KeepMessageInWindow(app_.screen);
  if (app_.interpreter.Refused()) {
    return Fail(std::string(subject), std::string(kNoRedirectionInPaths));
  }
  const std::string& error = app_.interpreter.RedirectionError();
  return error.empty() || Fail(dosPath, error);
}

bool DiskRun::IsTemporaryFile(const EntryInfo& info) const {
  return (listingHost_.made && listingHost_.made->SameFileAs(info)) ||
         (archiverListingHost_.made && archiverListingHost_.made->SameFileAs(info));
}

RunFile DiskRun::HostPath(const std::string& dosPath) {
  return RunFileFor(app_.drives, dosPath);
}

bool DiskRun::OpenForReading(LineReader& reader, const RunFile& file, const std::string& dosPath) {
  if (file.files == nullptr) return Fail(dosPath, DescribeFileError(ENOENT));
  std::string error;
  if (reader.Open(*file.files, file.path, error, file.made)) return true;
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
    if (std::string error = file->Remove(); !error.empty() && ok) {
      ok = false;
      failedPath = *dosPath;
      reason = std::move(error);
    }
    file->UnregisterTemporary();
  }
  return ok;
}

}  // namespace

DiskOutcome CatalogueDisk(App& app) {
  DiskRun run(app);
  if (run.Run()) return DiskOutcome::kCatalogued;
  return run.DiskUnreadable() ? DiskOutcome::kUnreadableDisk : DiskOutcome::kFailed;
}

}  // namespace mirnovet
