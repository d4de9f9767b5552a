// The stack goes through drive A: one disk at a time, opened only when its
// turn comes; each directory of a disk is catalogued as a run on it would
// catalogue it, and every problem is named and passed by.
#include "batch/batch_run.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "batch/batch_output.h"
#include "batch/batch_report.h"
#include "batch/directory_catalogue.h"
#include "platform/drives/disk_changer.h"
#include "platform/files/volume_label.h"

namespace mirnovet {
namespace {

constexpr char kDrive = 'A';

// "A:", or "A:\UTILS" for --path \UTILS (also UTILS, \UTILS\, /UTILS).
std::string StartDirectory(const std::string& path) {
  std::string directory(1, kDrive);
  directory += ':';
  std::string below = path;
  for (char& c : below) {
    if (c == '/') c = '\\';
  }
  while (!below.empty() && below.back() == '\\') below.pop_back();
  std::size_t first = 0;
  while (first < below.size() && below[first] == '\\') ++first;
  below.erase(0, first);
  if (!below.empty()) directory += "\\" + below;
  return directory;
}

// A DOS path as a problem line names it on its disk: without the drive.
std::string OnDisk(const std::string& dosPath) {
  std::string text = dosPath.substr(2);
  return text.empty() ? "\\" : text;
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
  BatchRun(const BatchOptions& options, CatalogueSink& sink, BatchReport& report)
      : options_(options), sink_(sink), report_(report) {
    if (const char* label = std::getenv("MIRNOVET_LABEL_A"))
      drives_.FixLabel(kDrive, DosLabel(label));
  }

  // False when the catalogue failed and the run had to stop.
  bool Run(const std::vector<std::string>& disks);
  const BatchTotals& totals() const { return totals_; }
  // The disk the run stopped on when the catalogue failed.
  const std::string& stoppedOn() const { return stoppedOn_; }
  bool AnythingNotRead() const {
    return totals_.disksNotRead > 0 || totals_.archivesNotRead > 0 || totals_.archivesDamaged > 0;
  }

 private:
  bool CatalogueDisk(const DiskChanger& changer);
  void Report(const DiskChanger& changer, const std::string& where, const std::string& reason) {
    report_.Problem(changer.Naming(), where, reason);
  }

  const BatchOptions& options_;
  CatalogueSink& sink_;
  BatchReport& report_;
  Drives drives_;
  BatchTotals totals_;
  std::string stoppedOn_;
};

bool BatchRun::Run(const std::vector<std::string>& disks) {
  DiskChanger changer(kDrive, disks);
  for (changer.InsertNext(drives_); changer.Holding(); changer.InsertNext(drives_)) {
    ++totals_.disks;
    report_.StartDisk(changer.PathIndex() + 1, changer.Title());
    report_.Progress(totals_);
    if (!changer.Trouble().empty()) {
      ++totals_.disksNotRead;
      Report(changer, "", changer.Trouble());
      continue;
    }
    if (!CatalogueDisk(changer)) {
      stoppedOn_ = changer.Naming();
      return false;
    }
  }
  drives_.Eject(kDrive);
  return true;
}

// The directories of the disk in pre-order: a directory's archives, then
// each of its subdirectories in dir's order with all below it. A directory
// met again (a link that leads back up) is not gone through twice.
bool BatchRun::CatalogueDisk(const DiskChanger& changer) {
  const DrivesHold held(drives_);
  DirectoryCatalogue catalogue(drives_, sink_, options_.formats);
  std::set<std::pair<std::uint64_t, std::uint64_t>> seen;
  std::vector<std::string> pending = {StartDirectory(options_.path)};
  bool directoryNotRead = false;
  while (!pending.empty()) {
    const std::string directory = std::move(pending.back());
    pending.pop_back();
    if (options_.recursive) {
      const std::optional<ResolvedPath> resolved = drives_.Resolve(directory);
      EntryInfo info;
      if (resolved &&
          resolved->files->LookUp(resolved->hostPath, info, FileSystem::Links::kFollow) == 0 &&
          !seen.insert({info.device, info.inode}).second) {
        continue;
      }
    }
    DirectoryOutcome outcome = catalogue.Catalogue(directory, options_.recursive);
    totals_.archives += outcome.archives;
    totals_.lines += outcome.lines;
    totals_.archivesNotRead += outcome.unread;
    for (const ReadProblem& problem : outcome.problems) {
      if (problem.archive.empty()) {
        directoryNotRead = true;
      } else if (problem.reason.starts_with("damaged")) {
        ++totals_.archivesDamaged;
      }
      Report(changer, problem.archive.empty() ? OnDisk(directory) : OnDisk(problem.archive),
             problem.reason);
    }
    if (outcome.catalogueFailed) return false;
    report_.Progress(totals_);
    for (auto it = outcome.subdirectories.rbegin(); it != outcome.subdirectories.rend(); ++it) {
      pending.push_back(std::move(*it));
    }
  }
  if (directoryNotRead) ++totals_.disksNotRead;
  return sink_.EndDisk();
}

}  // namespace

int RunBatch(const BatchOptions& options, std::FILE* error) {
  std::vector<std::string> disks = options.disks;
  if (options.disksFrom) {
    std::string reason;
    if (!ReadDiskList(*options.disksFrom, disks, reason)) {
      std::fprintf(error, "mirnovet: cannot read the disk list %s: %s\n",
                   options.disksFrom->c_str(), reason.c_str());
      return kBatchCannotStart;
    }
  }
  if (const std::string missing = UnusableDisks(disks); !missing.empty()) {
    std::fputs(missing.c_str(), error);
    return kBatchCannotStart;
  }
  std::unique_ptr<CatalogueSink> sink;
  if (options.output == "-") {
    sink = std::make_unique<StandardOutputSink>();
  } else {
    auto file = std::make_unique<CatalogueFileSink>(options.output, InterruptedWrite::kHoldSignals);
    std::string reason;
    if (!file->Start(reason)) {
      std::fprintf(error, "mirnovet: cannot write the catalogue %s: %s\n", options.output.c_str(),
                   reason.c_str());
      return kBatchCannotStart;
    }
    sink = std::move(file);
  }
  // No progress line where the catalogue's own lines are shown too: on a
  // terminal it would run into them.
  const bool terminal =
      ::isatty(::fileno(error)) == 1 && !(options.output == "-" && ::isatty(STDOUT_FILENO) == 1);
  BatchReport report(error, terminal && !options.quiet, !options.quiet, disks.size());
  BatchRun run(options, *sink, report);
  const bool whole = run.Run(disks);
  BatchTotals totals = run.totals();
  if (!whole) {
    std::string where = "; the run stopped at disk " + run.stoppedOn();
    if (!sink->StoppedAt().empty()) where += ", archive " + sink->StoppedAt();
    report.Problem(options.output == "-" ? "standard output" : options.output, "",
                   "cannot be written: " + sink->Failure() + where);
    // The summary counts only what reached the catalogue.
    const CatalogueSink::Landed landed = sink->landed();
    totals.archivesNotWritten = totals.archives - std::min(totals.archives, landed.archives);
    totals.archives = landed.archives;
    totals.lines = landed.lines;
  }
  report.Summary(totals);
  return whole && !run.AnythingNotRead() ? kBatchAllRead : kBatchSomethingNotRead;
}

int BatchMain(const std::vector<std::string>& arguments) {
  const BatchParse parse = ParseBatchOptions(arguments);
  if (!parse.options) {
    std::fprintf(stderr, "%s\n", parse.error.c_str());
    return kBatchCannotStart;
  }
  if (parse.options->help) {
    std::fputs(kBatchHelp, stdout);
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) return kBatchSomethingNotRead;
    return kBatchAllRead;
  }
  return RunBatch(*parse.options, stderr);
}

}  // namespace mirnovet
