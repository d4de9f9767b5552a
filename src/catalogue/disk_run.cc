// One disk of the cataloguing run, and its file protocol: "dir" on the
// archive path into temp0.$$$, "pkarc v" on every archive found into
// temp1.$$$, each listing read back by the disk walk and one catalogue line
// appended per archived file, the temporary files deleted at the end.
#include "catalogue/disk_run.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <utility>

#include "catalogue/catalogue_file.h"
#include "catalogue/disk_recording.h"
#include "catalogue/disk_walk.h"
#include "catalogue/file_failure.h"
#include "catalogue/line_reader.h"
#include "catalogue/run_paths.h"
#include "catalogue/run_window.h"
#include "console/file_queries.h"
#include "platform/archives/archive_formats.h"
#include "platform/base/ascii_case.h"
#include "platform/dos/command_interpreter.h"
#include "platform/drives/disk_changer.h"
#include "platform/drives/drives.h"
#include "platform/process/exit_cleanup.h"
#include "screen/main_screen.h"

namespace mirnovet {
namespace {

// What a failure of the collection is named by on the prompt rows.
constexpr const char* kCollectionName = "the collection";

// One disk's run, from the "Cataloging archives..." message to the deleted
// temporary files. A file that cannot be opened, written or deleted ends the
// run with a message on the prompt rows.
class DiskRun final : ListingMaker, WalkFindings {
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
  // The walk's listings, made by the interpreter into the temporary files
  // and read back from there.
  WalkOn ListArchives(const std::string& dosDirectory, DirectoryLines& lines) override;
  WalkOn ListMembers(const ArchiveLine& archive, std::string_view archivePath, MemberListing& lines,
                     ListingResult& listed) override;
  // What the walk finds, in the window and the catalogue.
  WalkOn OnDirectoryTrouble(const std::string& dosDirectory, const WalkProblem& problem) override;
  void OnVolume(std::string_view label) override;
  WalkOn OnArchive(const ArchiveLine& archive, std::string_view archivePath) override;
  // The "Archive:" line of the archive being read, once.
  void ShowArchive();
  void OnRecord(const CatalogRecord& record) override;
  void OnMemberProblem(std::string_view archivePath, const MemberProblem& problem) override;
  void OnMemberVerdict(std::string_view archivePath, const MemberVerdict& verdict) override;
  void OnNestedMember(std::string_view archivePath, const NestedPlace& place) override;
  WalkOn OnArchiveEnd(std::string_view archivePath, const WalkProblem& problem) override;
  WalkOn OnDirectoryEnd(const std::string& dosDirectory, DirectoryEnd end,
                        std::size_t archives) override;
  // Hands the lines of `reader` to `lines` until they are refused or at
  // their end.
  static void HandOn(LineReader& reader, ListingLines& lines);
  bool ArchiveDirectoryThere() const;
  WalkOn Stop(const std::string& dosPath, const std::string& reason) {
    Fail(dosPath, reason);
    return WalkOn::kStop;
  }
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
  // With --db: the disk in the archive drive begins in the collection,
  // and the window says what the collection makes of it.
  bool BeginRecording();
  void SayRecordingStart(RecordingStart start);
  // With --db: the archive's lines noted, written and recorded; false
  // (reported) when the collection or the catalogue failed.
  bool WriteRecordedArchive(const WalkProblem& problem);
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
  bool passedBy_ = false;  // with --db: recorded whole and unchanged
  int unreadArchives_ = 0;
  // Whether a member of the archive being read could not be checked or
  // opened: the archive is then counted as not read.
  bool memberNotRead_ = false;
  // Whether the archive being read has its "Archive:" line in the window.
  bool archiveShown_ = false;
  // Every archive's command line and progress line are built in these,
  // which keep their room from one archive to the next.
  std::string command_;
  std::string progress_;
  LineReader directoryListing_;
  LineReader archiverListing_;              // one buffer for every archive's listing
  CatalogueFile catalogueFile_;             // and one for every archive's lines
  std::optional<DiskRecording> recording_;  // with --db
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

  if (!BeginRecording()) return false;
  if (passedBy_) return true;
  LocateProgressRow(app_.screen);
  DiskWalk walk(app_.drives, *this, *this);
  MemberPass pass(MemberPassOptions::For(app_.memberChecks, app_.formats));
  walk.CheckMembers(pass);
  if (walk.Walk(paths_.archivePath, Recursion::kStartOnly) == WalkOn::kStop) return false;
  if (recording_) {
    if (CollectionFailure failure = recording_->Finish()) {
      return Fail(kCollectionName, DescribeCollectionFailure(failure));
    }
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

WalkOn DiskRun::ListArchives(const std::string&, DirectoryLines& lines) {
  if (!RunCommand(paths_.DirectoryCommand(), paths_.archivePath, paths_.directoryListing,
                  listingHost_)) {
    return WalkOn::kStop;
  }
  if (const std::string& unreadable = app_.interpreter.UnreadableDirectory(); !unreadable.empty()) {
    return lines.Trouble({WalkFault::kDirectoryUnreadable, unreadable});
  }
  LineReader& listing = directoryListing_;
  if (!OpenForReading(listing, listingHost_, paths_.directoryListing)) return WalkOn::kStop;
  HandOn(listing, lines);
  // A listing that could not be read to its end is not taken for a short one.
  if (!listing.ReadError().empty()) return Stop(paths_.directoryListing, listing.ReadError());
  listing.Close();
  return WalkOn::kGoOn;
}

WalkOn DiskRun::ListMembers(const ArchiveLine& archive, std::string_view, MemberListing& lines,
                            ListingResult&) {
  const std::string_view archivePath =
      paths_.ArchiverCommand(archive.name, archive.extension, command_);
  if (!RunCommand(command_, archivePath, paths_.archiverListing, archiverListingHost_)) {
    return WalkOn::kStop;
  }
  LineReader& entries = archiverListing_;
  if (!OpenForReading(entries, archiverListingHost_, paths_.archiverListing)) return WalkOn::kStop;
  CatalogueFile& catalogue = catalogueFile_;
  std::string error;
  if (catalogueHost_.files == nullptr) return Stop(paths_.catalogue, DescribeFileError(ENOENT));
  if (!catalogue.Open(*catalogueHost_.files, catalogueHost_.path, error, catalogue_)) {
    return Stop(paths_.catalogue, error);
  }
  catalogue_ = catalogue.identity();
  EntryInfo catalogueFile;
  catalogueFile.device = catalogue_->device;
  catalogueFile.inode = catalogue_->inode;
  if (IsTemporaryFile(catalogueFile)) return Stop(paths_.catalogue, "it is a temporary file");
  app_.interpreter.ProtectFile(catalogueFile);
  HandOn(entries, lines);
  // A listing that could not be read to its end is not catalogued.
  if (!entries.ReadError().empty()) return Stop(paths_.archiverListing, entries.ReadError());
  return WalkOn::kGoOn;
}

void DiskRun::HandOn(LineReader& reader, ListingLines& lines) {
  while (!reader.AtEnd()) {
    if (!lines.TakeLine(reader.ReadLine())) return;
  }
}

// Only a directory that cannot be read at all ends the disk; dir has said
// on the screen what it could not read of a damaged one.
WalkOn DiskRun::OnDirectoryTrouble(const std::string&, const WalkProblem& problem) {
  if (problem.fault != WalkFault::kDirectoryUnreadable) return WalkOn::kGoOn;
  diskUnreadable_ = true;
  return Stop(DirectoryDosName(paths_.archivePath), problem.detail);
}

bool DiskRun::BeginRecording() {
  if (app_.ledger == nullptr) return true;
  recording_.emplace(*app_.ledger, app_.drives, app_.formats, catalogueHost_.path,
                     app_.recordedDisks);
  std::string disk;
  int volume = 1;
  int volumes = 1;
  if (app_.changer != nullptr && app_.changer->Holding()) {
    disk = app_.changer->Current().path;
    volume = static_cast<int>(app_.changer->Current().volume) + 1;
    volumes = static_cast<int>(app_.changer->Volumes());
  } else if (const std::optional<ResolvedPath> root = app_.drives.Resolve(paths_.archivePath)) {
    disk = root->hostPath;
  }
  // A drive with no disk in it is no disk of the collection.
  if (disk.empty()) {
    recording_.reset();
    return true;
  }
  RecordingStart start = RecordingStart::kNew;
  if (CollectionFailure failure = recording_->Begin(disk, volume, volumes, start)) {
    return Fail(kCollectionName, DescribeCollectionFailure(failure));
  }
  SayRecordingStart(start);
  if (start != RecordingStart::kPassedBy) return true;
  passedBy_ = true;
  recording_.reset();
  std::string failedPath, error;
  if (!RemoveTemporaryFiles(failedPath, error)) {
    ReportFileFailure(app_, failedPath, error);
    return false;
  }
  return true;
}

// The words a batch run's report has for the disk, fitted to the window.
void DiskRun::SayRecordingStart(RecordingStart start) {
  LocateProgressRow(app_.screen);
  switch (start) {
    case RecordingStart::kNew:
      break;
    case RecordingStart::kChanged:
      ProgressMessage(app_.screen, "Changed since recorded: catalogued again");
      break;
    case RecordingStart::kResumed:
      ProgressMessage(app_.screen, "Resuming: " + std::to_string(recording_->ArchivesRecorded()) +
                                       " archives recorded before");
      break;
    case RecordingStart::kPassedBy:
      ProgressMessage(app_.screen, "Skipped: recorded whole and unchanged");
      break;
  }
}

void DiskRun::OnVolume(std::string_view label) {
  if (recording_) recording_->OnVolume(label);
  Progress(std::string("Volume: ").append(label), LineEnd::kBreak);
}

WalkOn DiskRun::OnArchive(const ArchiveLine& archive, std::string_view archivePath) {
  if (recording_) recording_->OnArchive(archivePath);
  progress_.assign("Archive: ").append(CatalogueArchiveName(archive));
  // A program may turn out to be only a program: it is named as an archive
  // once it shows one.
  archiveShown_ = false;
  if (!MayHoldNoArchive(archive.extension)) ShowArchive();
  return WalkOn::kGoOn;
}

void DiskRun::ShowArchive() {
  if (archiveShown_) return;
  archiveShown_ = true;
  Progress(progress_, LineEnd::kBreak);
}

// With --db the lines wait for the archive's end, where their write is
// noted before it is made.
void DiskRun::OnRecord(const CatalogRecord& record) {
  ShowArchive();
  if (!recording_) {
    Progress(std::string("  ").append(record.fileName), LineEnd::kNone);
    catalogueFile_.AppendRecord(record);
    return;
  }
  if (recording_->RecordedBefore()) return;
  Progress(std::string("  ").append(record.fileName), LineEnd::kNone);
  recording_->OnRecord(record);
}

// The member and the reason on a line of the window ("  README.TXT: CRC
// error"), nested ones after the chain below the archive.
void DiskRun::OnMemberProblem(std::string_view, const MemberProblem& problem) {
  ShowArchive();
  std::string text = "  ";
  if (const std::size_t mark = problem.chain.find(kNestedChainMark); mark != std::string::npos) {
    text.append(problem.chain, mark + 1).append(1, kNestedChainMark);
  }
  text.append(problem.member).append(": ").append(DescribeMemberProblem(problem));
  Progress(text, LineEnd::kBreak);
  memberNotRead_ = true;
  if (recording_) recording_->OnMemberProblem(text.substr(2));
}

void DiskRun::OnMemberVerdict(std::string_view, const MemberVerdict& verdict) {
  if (recording_) recording_->OnMemberVerdict(verdict.line, DescribeMemberVerdict(verdict));
}

void DiskRun::OnNestedMember(std::string_view, const NestedPlace& place) {
  if (recording_) recording_->OnNestedMember(place.line, place.parentLine);
}

WalkOn DiskRun::OnArchiveEnd(std::string_view, const WalkProblem& problem) {
  if (problem.held == ArchiveHeld::kYes) ShowArchive();
  if (memberNotRead_ && problem.fault != WalkFault::kArchiveNotListed) ++unreadArchives_;
  memberNotRead_ = false;
  switch (problem.fault) {
    case WalkFault::kArchiveNotListed:
      ++unreadArchives_;
      Progress("  (cannot be read)", LineEnd::kBreak);
      break;
    case WalkFault::kArchiveListingCutOff:
      Progress("  (listing incomplete)", LineEnd::kBreak);
      break;
    case WalkFault::kArchiveDamaged:
      Progress("  (damaged archive)", LineEnd::kBreak);
      break;
    default:
      break;
  }
  if (recording_) {
    if (!WriteRecordedArchive(problem)) return WalkOn::kStop;
  } else if (std::string error; !catalogueFile_.Close(error)) {
    return Stop(paths_.catalogue, error);
  }
  archiverListing_.Close();
  return WalkOn::kGoOn;
}

bool DiskRun::WriteRecordedArchive(const WalkProblem& problem) {
  if (recording_->RecordedBefore()) Progress("  (recorded before)", LineEnd::kBreak);
  LinesWrite write = LinesWrite::kWrittenAlready;
  if (CollectionFailure failure = recording_->BeforeWrite(write)) {
    return Fail(kCollectionName, DescribeCollectionFailure(failure));
  }
  if (write == LinesWrite::kWrite) {
    for (const std::string& line : recording_->Lines()) catalogueFile_.AppendLine(line);
  }
  if (std::string error; !catalogueFile_.Close(error)) return Fail(paths_.catalogue, error);
  const std::string trouble =
      problem.fault == WalkFault::kNone ? "" : "not read whole (" + problem.detail + ")";
  if (CollectionFailure failure = recording_->AfterWrite(trouble)) {
    return Fail(kCollectionName, DescribeCollectionFailure(failure));
  }
  return true;
}

// A listing that ends before its summary line says so in the window (a
// drive that is not ready gives none at all), and a disk whose archives
// were not all read does not end as if they were.
WalkOn DiskRun::OnDirectoryEnd(const std::string&, DirectoryEnd end, std::size_t archives) {
  switch (end) {
    case DirectoryEnd::kSummary:
      break;
    case DirectoryEnd::kNoListing:
      Progress("No directory listing", LineEnd::kBreak);
      break;
    case DirectoryEnd::kInHeader:
      Progress("No more archives", LineEnd::kBreak);
      break;
    case DirectoryEnd::kNoSummary:
      Progress(archives > 0              ? "No more archives"
               : ArchiveDirectoryThere() ? "No archives found"
                                         : "No such directory",
               LineEnd::kBreak);
      break;
  }
  if (unreadArchives_ > 0) {
    ProgressMessage(app_.screen, "Not read: " + std::to_string(unreadArchives_) + " of " +
                                     std::to_string(archives));
  }
  return WalkOn::kGoOn;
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
