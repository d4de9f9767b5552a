// --help, --version, the disks and the usage error.
#include "shell/command_line.h"

#include <cerrno>
#include <cstring>

namespace mirnovet {
namespace {

constexpr int kUsageErrorStatus = 2;
constexpr int kWriteFailureStatus = 1;

const char kHelp[] =
    "Usage: mirnovet [--formats LIST] [DISK...]\n"
    "       mirnovet --batch [OPTION...] DISK...\n"
    "       mirnovet --help | --version\n"
    "Catalogues the members of ARC archives into a plain-text catalogue file.\n"
    "It runs full screen in a terminal of at least 80 x 25 characters.\n"
    "\n"
    "Each DISK is a directory or a disk image (a FAT floppy or hard disk, an\n"
    "ISO 9660 CD-ROM) for drive A:, which holds the first at start; Continue\n"
    "after a run puts the next one in. Images are only ever read.\n"
    "  mirnovet disk1.img disk2.img cd.iso\n"
    "\n"
    "Options:\n"
    "  --formats LIST  which archives to catalogue, a comma list of: arc (*.ARC,\n"
    "                  the default), pak (*.PAK, *.ARK), zip, lzh (*.LZH, *.LHA),\n"
    "                  arj, zoo, or all. Each archive is then read for what its\n"
    "                  content is, whatever its name.\n"
    "  mirnovet --formats zip,lzh disk1.img\n"
    "\n"
    "With --batch it catalogues the disks one after another without a screen\n"
    "(mirnovet --batch --help tells its options).\n"
    "\n"
    "Environment:\n"
    "  MIRNOVET_DRIVE_<L>  directory or disk image of drive L: (C: is / unless set)\n"
    "  MIRNOVET_LABEL_<L>  volume label of drive L:, for every disk in it\n"
    "  TMUX, STY           Esc+key turns Alt: set -sg escape-time 10, maptimeout 10\n";

bool IsOption(const std::string& argument) {
  return argument.size() > 1 && argument[0] == '-';
}

CommandLine UsageError(CommandLine line, const std::string& argument) {
  line.request = CommandLine::Request::kUsageError;
  line.wrongArgument = argument;
  return line;
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
  CommandLine line;
  bool optionsEnded = false;
  bool anyBefore = false;    // whether an argument came before this one
  bool formatsNext = false;  // the argument before was --formats
  for (const std::string& argument : arguments) {
    if (formatsNext) {
      formatsNext = false;
      if (!ParseArchiveFormats(argument, line.formats, line.wrongFormats)) {
        return UsageError(line, argument);
      }
    } else if (!optionsEnded && argument == "--") {
      optionsEnded = true;
    } else if (!optionsEnded && (argument == "--help" || argument == "--version")) {
      if (anyBefore) return UsageError(line, argument);
      line.request =
          argument == "--help" ? CommandLine::Request::kHelp : CommandLine::Request::kVersion;
    } else if (!optionsEnded && (argument == "--formats" || argument.starts_with("--formats="))) {
      if (line.request != CommandLine::Request::kRun) return UsageError(line, argument);
      if (argument == "--formats") {
        formatsNext = true;
      } else if (!ParseArchiveFormats(std::string_view(argument).substr(10), line.formats,
                                      line.wrongFormats)) {
        return UsageError(line, argument);
      }
    } else if (!optionsEnded && IsOption(argument)) {
      return UsageError(line, argument);
    } else if (line.request != CommandLine::Request::kRun) {
      return UsageError(line, argument);  // --help and --version take nothing
    } else {
      line.disks.push_back(argument);
    }
    anyBefore = true;
  }
  if (formatsNext) {
    line.wrongFormats = "--formats needs a list";
    return UsageError(line, "--formats");
  }
  return line;
}

std::optional<std::vector<std::string>> BatchArguments(const std::vector<std::string>& arguments) {
  for (std::size_t i = 0; i < arguments.size() && arguments[i] != "--"; ++i) {
    if (arguments[i] != "--batch") continue;
    std::vector<std::string> rest(arguments.begin(), arguments.begin() + static_cast<long>(i));
    rest.insert(rest.end(), arguments.begin() + static_cast<long>(i) + 1, arguments.end());
    return rest;
  }
  return std::nullopt;
}

std::optional<CommandLineOutcome> HandleCommandLine(const std::vector<std::string>& arguments) {
  const CommandLine line = ParseCommandLine(arguments);
  const std::string& wrong = line.wrongArgument;
  switch (line.request) {
    case CommandLine::Request::kHelp:
      return CommandLineOutcome{0, kHelp, ""};
    case CommandLine::Request::kVersion:
      return CommandLineOutcome{0, "mirnovet " MIRNOVET_VERSION "\n", ""};
    case CommandLine::Request::kRun:
      return std::nullopt;
    case CommandLine::Request::kUsageError:
      break;
  }
  if (!line.wrongFormats.empty()) {
    return CommandLineOutcome{
        kUsageErrorStatus, "",
        "mirnovet: " + line.wrongFormats + " (usage: mirnovet [--formats LIST] [DISK...])\n"};
  }
  return CommandLineOutcome{kUsageErrorStatus, "",
                            "mirnovet: unexpected argument '" + wrong +
                                "' (usage: mirnovet [DISK...] | --help | --version)\n"};
}

int WriteOutcome(const CommandLineOutcome& outcome, std::FILE* output, std::FILE* error) {
  std::fputs(outcome.output.c_str(), output);
  if (std::fflush(output) != 0 || std::ferror(output)) {
    const int cause = errno;
    std::fprintf(error, "mirnovet: cannot write to standard output: %s\n", std::strerror(cause));
    return kWriteFailureStatus;
  }
  std::fputs(outcome.error.c_str(), error);
  return outcome.exitStatus;
}

}  // namespace mirnovet
