// The program's entry: the command line, then the terminal, then the program.
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "batch/batch_run.h"
#include "collection/archive_ledger.h"
#include "console/text_screen.h"
#include "platform/terminal/curses_terminal.h"
#include "shell/command_line.h"
#include "shell/program.h"
#include "shell/question_mode.h"
#include "shell/start_drives.h"

namespace {

// Decides which way of running the arguments ask for and turns its result into the exit status.
// Batch mode, the collection's questions and the command line's own answers are tried in that
// order, and each ends the program when it applies. Otherwise the disks are prepared, the terminal
// is checked, the collection is opened if --db names one, and RunOnTerminal hands the lot to
// RunMirnovet.
constexpr int kNoTerminalStatus = 2;
constexpr int kRefusedDiskStatus = 2;
constexpr int kFailureStatus = 1;

int RunOnTerminal(mirnovet::StartingDrives& start, mirnovet::ArchiveFormats formats,
                  mirnovet::MemberChecks checks, mirnovet::ArchiveLedger* ledger,
                  mirnovet::RecordedDisks recorded) {
  // The terminal lives inside the try block, so it is given back before
  // any error is printed.
  try {
    mirnovet::CursesTerminal terminal;
    // The screen is built on the terminal, so the terminal is declared first and destroyed last,
    // also when an exception unwinds.
    mirnovet::TextScreen screen(terminal);
    return mirnovet::RunMirnovet(screen, mirnovet::InterruptedWrite::kExitHandlersCutBack, start,
                                 formats, checks, ledger, recorded);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "mirnovet: %s\n", error.what());
    return kFailureStatus;
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  if (const auto batch = mirnovet::BatchArguments(arguments)) return mirnovet::BatchMain(*batch);
  if (const auto answered = mirnovet::AnswerQuestion(arguments)) return *answered;
  if (const auto outcome = mirnovet::HandleCommandLine(arguments)) {
    return mirnovet::WriteOutcome(*outcome, stdout, stderr);
  }
  // HandleCommandLine gave back only an outcome, so the arguments are read again here for their
  // disks and options.
  const mirnovet::CommandLine line = mirnovet::ParseCommandLine(arguments);
  std::string refused;
  std::optional<mirnovet::StartingDrives> start = mirnovet::PrepareDrives(line.disks, refused);
  if (!start) {
    std::fprintf(stderr, "%s\n", refused.c_str());
    return kRefusedDiskStatus;
  }
  // Both ends must be a terminal: redirecting either one ends with status 2 before curses starts.
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    std::fputs("mirnovet: needs a terminal on standard input and output\n", stderr);
    return kNoTerminalStatus;
  }
  // The collection is opened before the terminal is taken, so that a
  // database refused is named on a terminal as it was.
  std::unique_ptr<mirnovet::Collection> collection;
  // Declared after the collection it refers to, so that it is destroyed first. Without --db it
  // stays null, and that null is what RunOnTerminal receives.
  std::unique_ptr<mirnovet::ArchiveLedger> ledger;
  if (line.db) {
    mirnovet::CollectionFailure failure;
    collection = mirnovet::Collection::Open(*line.db, mirnovet::Access::kReadWrite, failure);
    if (!collection) {
      std::fprintf(stderr, "mirnovet: %s: %s\n", line.db->c_str(),
                   mirnovet::DescribeCollectionFailure(failure).c_str());
      return kRefusedDiskStatus;
    }
    ledger = std::make_unique<mirnovet::ArchiveLedger>(*collection);
  }
  const mirnovet::RecordedDisks recorded =
      line.again ? mirnovet::RecordedDisks::kCatalogueAgain : mirnovet::RecordedDisks::kPassBy;
  return RunOnTerminal(*start, line.formats, line.checks, ledger.get(), recorded);
}
