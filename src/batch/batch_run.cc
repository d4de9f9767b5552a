// The stack goes through drive A: one disk at a time, opened only when its
// turn comes; each directory of a disk is catalogued as a run on it would
// catalogue it, and every problem is named and passed by.
#include "batch/batch_run.h"

#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "batch/batch_output.h"
#include "batch/batch_report.h"
#include "batch/collection_recorder.h"
#include "batch/disk_findings.h"
#include "catalogue/disk_walk.h"
#include "catalogue/memory_listings.h"
#include "collection/json_lines.h"
#include "platform/drives/disk_changer.h"
#include "platform/drives/disks_ahead.h"
#include "platform/drives/open_disk_image.h"
#include "platform/files/volume_label.h"

namespace mirnovet {
namespace {

constexpr char kDrive = 'A';

// A disk image held in an archive is walked as the disks are: with -r
// every directory of it.
ImageDirectories ImageDirectoriesOf(const BatchOptions& options) {
  return options.recursive ? ImageDirectories::kWholeTree : ImageDirectories::kRootOnly;
}

// "A:", or "A:\UTILS" for --path \UTILS (also UTILS, A:\UTILS, \UTILS\,
// /UTILS). "." is skipped and ".." goes up, never above the root, so that
// the directory is named as the walk's problem lines name it.
std::string StartDirectory(const std::string& path) {
  std::string_view rest = path;
  if (rest.size() >= 2 && rest[1] == ':') rest.remove_prefix(2);
  std::vector<std::string> names;
  std::string name;
  auto endName = [&] {
    if (name == "..") {
      if (!names.empty()) names.pop_back();
    } else if (!name.empty() && name != ".") {
      names.push_back(name);
    }
    name.clear();
  };
  for (const char c : rest) {
    if (c == '\\' || c == '/') {
      endName();
    } else {
      name += c;
    }
  }
  endName();
  std::string directory(1, kDrive);
  directory += ':';
  for (const std::string& each : names) directory.append("\\").append(each);
  return directory;
}

bool ReadAll(int descriptor, std::string& text, std::string& error) {
  char buffer[1 << 16];
  for (;;) {
    const ssize_t got = ::read(descriptor, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      error = std::strerror(errno);
      return false;
    }
    if (got == 0) return true;
    text.append(buffer, static_cast<std::size_t>(got));
  }
}

// The disks of --disks-from, added to `disks`; false with the reason.
bool ReadDiskList(const std::string& from, std::vector<std::string>& disks, std::string& error) {
  std::string text;
  if (from == "-") {
    if (!ReadAll(STDIN_FILENO, text, error)) return false;
  } else {
    // A named pipe is opened as cat opens it: waiting for its writer, since
    // one opened before that would read as an empty list.
    int descriptor = -1;
    while ((descriptor = ::open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY)) < 0 &&
           errno == EINTR) {
    }
    if (descriptor < 0) {
      error = std::strerror(errno);
      return false;
    }
    const bool read = ReadAll(descriptor, text, error);
    ::close(descriptor);
    if (!read) return false;
  }
  for (std::string& disk : DiskListLines(text)) disks.push_back(std::move(disk));
  return true;
}

// Why `catalogue` must not be written by a run that reads `disks`: it is
// one of them (by device and inode, so through a link too), or its content
// is a disk image, which is only ever read. "" when it may be written.
std::string CatalogueOverDisk(const std::string& catalogue, const std::vector<std::string>& disks) {
  struct stat file {};
  if (::stat(catalogue.c_str(), &file) != 0) return "";  // made by the run, then
  for (const std::string& disk : disks) {
    struct stat each {};
    if (::stat(disk.c_str(), &each) == 0 && each.st_dev == file.st_dev &&
        each.st_ino == file.st_ino) {
      return "it is the disk " + BatchReport::ShownName(disk) + ", which is only read";
    }
  }
  if (S_ISREG(file.st_mode) && OpenDiskImage(catalogue).image != nullptr) {
    return "it holds a disk image, which is only read";
  }
  return "";
}

// The bytes a run reads of `disk`, as far as they can be told without
// reading it: an image's size, or the sizes of the files of a directory
// (of all below it too with `recursion`). nullopt when they cannot be told
// (a start directory given by --path, a directory that cannot be read).
std::optional<std::uint64_t> DiskBytes(const std::string& disk, Recursion recursion) {
  namespace fs = std::filesystem;
  std::error_code failure;
  const fs::file_status status = fs::status(disk, failure);
  if (failure) return std::nullopt;
  if (fs::is_regular_file(status)) {
    const std::uintmax_t size = fs::file_size(disk, failure);
    return failure ? std::nullopt : std::optional<std::uint64_t>(size);
  }
  if (!fs::is_directory(status)) return std::nullopt;
  std::uint64_t bytes = 0;
  const auto add = [&](const fs::directory_entry& entry) {
    std::error_code ignored;
    if (entry.is_regular_file(ignored)) bytes += entry.file_size(ignored);
  };
  if (recursion == Recursion::kSubdirectories) {
    fs::recursive_directory_iterator it(disk, fs::directory_options::skip_permission_denied,
                                        failure);
    for (; !failure && it != fs::recursive_directory_iterator(); it.increment(failure)) add(*it);
  } else {
    fs::directory_iterator it(disk, fs::directory_options::skip_permission_denied, failure);
    for (; !failure && it != fs::directory_iterator(); it.increment(failure)) add(*it);
  }
  return failure ? std::nullopt : std::optional<std::uint64_t>(bytes);
}

// A line for each disk that does not exist or that no file can be (a name
// holding a NUL), the name shown as standard error can show it; "" when
// every disk is there.
std::string UnusableDisks(const std::vector<std::string>& disks) {
  std::string lines;
  for (const std::string& disk : disks) {
    std::string reason;
    struct stat info {};
    if (disk.find('\0') != std::string::npos) {
      reason = "a name cannot hold a NUL character";
    } else if (::stat(disk.c_str(), &info) != 0) {
      reason = std::strerror(errno);
    } else {
      continue;
    }
    lines += "mirnovet: cannot use disk " + BatchReport::ShownName(disk) + ": " + reason + "\n";
  }
  return lines;
}

class BatchRun {
 public:
  // With `ledger` the disks are recorded in the collection; with `json`
  // their members go there in place of the catalogue.
  BatchRun(const BatchOptions& options, CatalogueSink& sink, BatchReport& report,
           ArchiveLedger* ledger, JsonLinesOutput* json)
      : options_(options), sink_(sink), report_(report), ledger_(ledger), json_(json) {
    if (const char* label = std::getenv("MIRNOVET_LABEL_A"))
      drives_.FixLabel(kDrive, DosLabel(label));
  }

  // False when the catalogue failed and the run had to stop.
  bool Run(const std::vector<std::string>& disks);
  const BatchTotals& totals() const { return totals_; }
  // The disk the run stopped on when the catalogue failed.
  const std::string& stoppedOn() const { return stoppedOn_; }
  bool AnythingNotRead() const {
    return totals_.disksNotRead > 0 || totals_.archivesNotRead > 0 || totals_.archivesDamaged > 0 ||
           totals_.membersNotRead > 0;
  }

 private:
  // Run without the commit of the disks' ends that wait.
  bool RunDisks(const std::vector<std::string>& disks);
  bool CatalogueDisk(const DiskChanger& changer);
  bool RecordDisk(const DiskChanger& changer);
  void NoteSkipped(const DiskChanger& changer) {
    report_.Note(changer.Naming(), "skipped: recorded whole in " + *options_.db + ", unchanged");
    ++totals_.disksSkipped;
  }
  void Report(const DiskChanger& changer, const std::string& where, const std::string& reason) {
    report_.Problem(changer.Naming(), where, reason);
  }

  const BatchOptions& options_;
  CatalogueSink& sink_;
  BatchReport& report_;
  ArchiveLedger* ledger_;
  JsonLinesOutput* json_;
  Drives drives_;
  BatchTotals totals_;
  std::string stoppedOn_;
};

bool BatchRun::Run(const std::vector<std::string>& disks) {
  const bool whole = RunDisks(disks);
  // The disks' ends that wait go in, whether the run went to its end or not.
  if (CollectionFailure failure = ledger_ ? ledger_->CommitFinished() : CollectionFailure{}) {
    report_.Problem(*options_.db, "", "cannot be recorded: " + DescribeCollectionFailure(failure));
    return false;
  }
  return whole;
}

bool BatchRun::RunDisks(const std::vector<std::string>& disks) {
  // Compressed images are opened and unpacked on other cores while the
  // disk before them is read.
  DisksAhead ahead(disks);
  DiskChanger changer(kDrive, disks, ahead.Opener());
  // A disk recorded whole and unchanged is passed by before it is opened.
  std::optional<RecordedVolumes> recorded;
  if (ledger_ && !options_.again) {
    recorded.emplace(ledger_->collection());
    changer.SetPassBy(
        [&recorded](const std::string& path) { return UnchangedWholeVolumes(*recorded, path); });
  }
  for (changer.InsertNext(drives_); changer.Holding(); changer.InsertNext(drives_)) {
    ++totals_.disks;
    report_.StartDisk(changer.PathIndex() + 1, changer.Title());
    report_.Progress(totals_);
    if (changer.PassedBy()) {
      NoteSkipped(changer);
      continue;
    }
    if (!changer.Trouble().empty()) {
      ++totals_.disksNotRead;
      Report(changer, "", changer.Trouble());
      continue;
    }
    if (!(ledger_ || json_ ? RecordDisk(changer) : CatalogueDisk(changer))) {
      stoppedOn_ = changer.Naming();
      return false;
    }
  }
  drives_.Eject(kDrive);
  return true;
}

bool BatchRun::CatalogueDisk(const DiskChanger& changer) {
  const DrivesHold held(drives_);
  MemoryListings listings(drives_, options_.formats);
  totals_.diskBytesRead = 0;
  DiskFindings findings(sink_, totals_, report_, changer.Naming(), &drives_);
  DiskWalk walk(drives_, listings, findings);
  MemberPass pass(
      MemberPassOptions::For(options_.checks, options_.formats, ImageDirectoriesOf(options_)));
  walk.CheckMembers(pass);
  const WalkOn walked =
      walk.Walk(StartDirectory(options_.path),
                options_.recursive ? Recursion::kSubdirectories : Recursion::kStartOnly);
  // The catalogue failed: what was found wrong before that is named still.
  findings.ReportProblems();
  if (walked == WalkOn::kStop) return false;
  if (findings.DirectoryNotRead()) ++totals_.disksNotRead;
  return sink_.EndDisk();
}

// As CatalogueDisk, each archive recorded in the collection as its lines
// are written (collection_recorder.h); a disk recorded whole and unchanged
// is passed by.
bool BatchRun::RecordDisk(const DiskChanger& changer) {
  DiskAtStart start;
  const Again again = options_.again ? Again::kReadEveryDisk : Again::kSkipRecorded;
  Collection* collection = ledger_ ? &ledger_->collection() : nullptr;
  if (CollectionFailure failure =
          PlanDisk(collection, changer.Current(), changer.Volumes(), again, start)) {
    Report(changer, "", "cannot be recorded: " + DescribeCollectionFailure(failure));
    return false;
  }
  if (start.plan == DiskPlan::kSkip) {
    NoteSkipped(changer);
    return true;
  }
  if (start.plan == DiskPlan::kChanged) {
    report_.Note(changer.Naming(), "changed since it was recorded: catalogued again");
  }
  const DrivesHold held(drives_);
  JsonLinesWriter jsonWriter([this](std::string_view bytes) { return json_->Write(bytes); });
  CollectionRecorder recorder =
      json_ ? CollectionRecorder(jsonWriter, sink_, drives_, options_.formats)
            : CollectionRecorder(*ledger_, sink_, options_.output == "-" ? "" : options_.output,
                                 drives_, options_.formats);
  if (recorder.BeginDisk(start)) {
    Report(changer, "", "cannot be recorded: " + recorder.Failure());
    return false;
  }
  MemoryListings listings(drives_, options_.formats);
  DiskFindings findings(recorder, totals_, report_, changer.Naming());
  recorder.ForwardTo(findings);
  DiskWalk walk(drives_, listings, recorder);
  MemberPass pass(
      MemberPassOptions::For(options_.checks, options_.formats, ImageDirectoriesOf(options_)));
  walk.CheckMembers(pass);
  const WalkOn walked =
      walk.Walk(StartDirectory(options_.path),
                options_.recursive ? Recursion::kSubdirectories : Recursion::kStartOnly);
  findings.ReportProblems();
  if (walked == WalkOn::kStop) {
    if (recorder.collectionFailure()) Report(changer, "", recorder.Failure());
    return false;
  }
  if (findings.DirectoryNotRead()) ++totals_.disksNotRead;
  if (!recorder.EndDisk()) return false;
  if (recorder.FinishDisk() || (json_ && !json_->Flush())) {
    Report(changer, "", recorder.Failure());
    return false;
  }
  return true;
}

// --json's output: standard output, or a file of its own appended to; -1
// when there is none (said on `error`).
int JsonDescriptor(const BatchOptions& options, std::FILE* error) {
  if (options.db) {
    std::fprintf(error, "mirnovet: --json and --db: the members go to one or the other\n");
    return -1;
  }
  if (options.output == "-") return STDOUT_FILENO;
  if (options.output == OptionValues{}.output) {
    std::fprintf(error, "mirnovet: --json needs -o FILE (- for standard output)\n");
    return -1;
  }
  // Read too, where it may be, so that its end can be mended.
  constexpr int kFlags = O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY;
  int descriptor = ::open(options.output.c_str(), O_RDWR | kFlags, 0644);
  if (descriptor < 0 && errno == EACCES) {
    descriptor = ::open(options.output.c_str(), O_WRONLY | kFlags, 0644);
  }
  if (descriptor < 0) {
    std::fprintf(error, "mirnovet: cannot write %s: %s\n", options.output.c_str(),
                 std::strerror(errno));
  }
  return descriptor;
}

}  // namespace

int RunBatch(const BatchOptions& options, std::FILE* error) {
#ifdef M_TRIM_THRESHOLD
  // The catalogue's writes gather 64 KiB at a time in a buffer made anew
  // for each; freed, it left enough free at the heap's top for the heap to
  // be given back, and taken again (and faulted in) at the next write.
  ::mallopt(M_TRIM_THRESHOLD, 8 << 20);
#endif
  std::vector<std::string> disks = options.disks;
  for (const std::string& list : options.disksFrom) {
    std::string reason;
    if (!ReadDiskList(list, disks, reason)) {
      std::fprintf(error, "mirnovet: cannot read the disk list %s: %s\n", list.c_str(),
                   reason.c_str());
      return kBatchCannotStart;
    }
  }
  if (disks.empty()) {
    std::fprintf(error, "%s\n", NoDiskInLists(options.disksFrom).c_str());
    return kBatchCannotStart;
  }
  if (const std::string missing = UnusableDisks(disks); !missing.empty()) {
    std::fputs(missing.c_str(), error);
    return kBatchCannotStart;
  }
  // The collection is opened first: a database refused leaves the
  // catalogue as it was.
  std::unique_ptr<Collection> collection;
  std::unique_ptr<ArchiveLedger> ledger;
  if (options.db) {
    CollectionFailure failure;
    collection = Collection::Open(*options.db, Access::kReadWrite, failure);
    if (!collection) {
      std::fprintf(error, "mirnovet: %s: %s\n", options.db->c_str(),
                   DescribeCollectionFailure(failure).c_str());
      return kBatchCannotStart;
    }
    ledger = std::make_unique<ArchiveLedger>(*collection);
  }
  int jsonDescriptor = -1;
  if (options.json && (jsonDescriptor = JsonDescriptor(options, error)) < 0) {
    return kBatchCannotStart;
  }
  // No progress line where the catalogue's own lines are shown too: on a
  // terminal it would run into them.
  const bool terminal =
      ::isatty(::fileno(error)) == 1 && !(options.output == "-" && ::isatty(STDOUT_FILENO) == 1);
  BatchReport report(error, terminal && !options.quiet, !options.quiet, disks.size());
  std::unique_ptr<JsonLinesOutput> json;
  if (options.json) {
    json = std::make_unique<JsonLinesOutput>(jsonDescriptor, [&report] { report.Waiting(); });
  }
  std::unique_ptr<CatalogueSink> sink;
  // With --json the members go to the JSON output, and no line to a sink.
  if (options.json || options.output == "-") {
    sink = std::make_unique<StandardOutputSink>();
  } else {
    if (const std::string refusal = CatalogueOverDisk(options.output, disks); !refusal.empty()) {
      std::fprintf(error, "mirnovet: cannot write the catalogue %s: %s\n", options.output.c_str(),
                   refusal.c_str());
      return kBatchCannotStart;
    }
    auto file = std::make_unique<CatalogueFileSink>(options.output, InterruptedWrite::kHoldSignals,
                                                    [&report] { report.Waiting(); });
    std::string reason;
    if (!file->Start(reason)) {
      report.Clear();  // a progress line that told of waiting
      std::fprintf(error, "mirnovet: cannot write the catalogue %s: %s\n", options.output.c_str(),
                   reason.c_str());
      return kBatchCannotStart;
    }
    sink = std::move(file);
  }
  if (terminal && !options.quiet) {
    // Only the progress line's time left needs them.
    const Recursion recursion =
        options.recursive ? Recursion::kSubdirectories : Recursion::kStartOnly;
    std::vector<std::optional<std::uint64_t>> sizes;
    for (const std::string& disk : disks) {
      std::error_code failure;
      const bool image = std::filesystem::is_regular_file(disk, failure);
      sizes.push_back(image || options.path.empty() ? DiskBytes(disk, recursion) : std::nullopt);
    }
    report.KnowSizes(std::move(sizes));
  }
  BatchRun run(options, *sink, report, ledger.get(), json.get());
  const bool whole = run.Run(disks);
  if (!whole) {
    // Where writing stopped: the archive, or the disk when none of its
    // archives was begun.
    const std::string stoppedAt = sink->StoppedAt().empty() ? run.stoppedOn() : sink->StoppedAt();
    report.Problem(options.output == "-" ? "standard output" : options.output, "",
                   "cannot be written: " + sink->Failure() + "; the run stopped at " + stoppedAt);
  }
  // The summary counts what landed, not what was read.
  BatchTotals landed = run.totals();
  landed.archives = sink->Landed().archives;
  landed.lines = sink->Landed().lines;
  report.Summary(landed, sink->StoppedAt());
  return whole && !run.AnythingNotRead() ? kBatchAllRead : kBatchSomethingNotRead;
}

int BatchMain(const std::vector<std::string>& arguments) {
  const BatchParse parse = ParseBatchOptions(arguments);
  if (!parse.options) {
    std::fprintf(stderr, "%s\n", parse.error.c_str());
    return kBatchCannotStart;
  }
  if (const std::optional<std::string> answer = BatchAnswer(*parse.options)) {
    std::fputs(answer->c_str(), stdout);
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) return kBatchSomethingNotRead;
    return kBatchAllRead;
  }
  return RunBatch(*parse.options, stderr);
}

}  // namespace mirnovet
