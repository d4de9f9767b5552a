// --help, --version, the disks and the usage error of the full-screen
// program, its options read from the option table.
#include "shell/command_line.h"

#include <cerrno>
#include <cstring>

#include "options/option_help.h"
#include "options/parse_options.h"

namespace mirnovet {
namespace {

// Turns the arguments of the full-screen program into either a run or a text to print with an exit
// status. Parsing yields a CommandLine whose request says which; help, version and usage errors
// become a CommandLineOutcome, and a run yields none, so the caller goes on to start the screen. A
// usage error is worded by whether wrongValue is filled: an option's bad value is told in its own
// words, anything else as an unexpected argument. Writing the outcome is a separate step, which
// can replace its exit status.
constexpr int kUsageErrorStatus = 2;
constexpr int kWriteFailureStatus = 1;

// The usage line and the option list come from the option table, so they follow a change there;
// the examples and the environment variables are fixed text to be kept in step by hand.
std::string Help() {
  return UsageOverview("Usage: ") +
         "\n"
         "Catalogues the members of ARC archives into a plain-text catalogue file.\n"
         "It runs full screen in a terminal of at least 80 x 25 characters.\n"
         "\n"
         "Each DISK is a directory or a disk image (a FAT floppy or hard disk, an\n"
         "ISO 9660 CD-ROM) for drive A:, which holds the first at start; Continue\n"
         "after a run puts the next one in. Images are only ever read.\n"
         "  mirnovet disk1.img disk2.img cd.iso\n"
         "\n"
         "Options:\n" +
         OptionList(Mode::kScreen) +
         "  mirnovet --formats zip,lzh disk1.img\n"
         "\n"
         "With --batch it catalogues the disks one after another without a screen\n"
         "(mirnovet --batch --help tells its options).\n"
         "\n"
         "Environment:\n"
         "  MIRNOVET_DRIVE_<L>  directory or disk image of drive L: (C: is / unless set)\n"
         "  MIRNOVET_LABEL_<L>  volume label of drive L:, for every disk in it\n"
         "  TMUX, STY           Esc+key turns Alt: set -sg escape-time 10, maptimeout 10\n";
}

// The value's name in lower case: "--formats needs a list".
std::string Lower(std::string_view word) {
  std::string lower(word);
  // Only A to Z are shifted, whatever the locale: LIST becomes list, and digits or signs stay.
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

// Works on its own copy of the line, so a wrongValue filled before the call is carried into the
// result.
CommandLine UsageError(CommandLine line, const std::string& argument) {
  line.request = CommandLine::Request::kUsageError;
  line.wrongArgument = argument;
  return line;
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
  const ParsedOptions parsed = ParseOptions(arguments, Mode::kScreen, Requests::kStandAlone);
  CommandLine line;
  line.disks = parsed.values.disks;
  if (parsed.fault == OptionFault::kNeedsValue) {
    line.wrongValue = parsed.option + " needs a " + Lower(parsed.row->argument);
    return UsageError(line, parsed.option);
  }
  if (parsed.fault != OptionFault::kNone) return UsageError(line, parsed.argument);
  if (parsed.values.formatsList &&
      !ParseArchiveFormats(*parsed.values.formatsList, line.formats, line.wrongValue)) {
    return UsageError(line, *parsed.values.formatsList);
  }
  // Copied before the nested depth is parsed, because the depth is written into this same struct;
  // copying afterwards would overwrite it.
  line.checks = parsed.values.checks;
  if (parsed.values.nestedText &&
      !ParseNestedDepth(*parsed.values.nestedText, line.checks.nestedDepth, line.wrongValue)) {
    return UsageError(line, *parsed.values.nestedText);
  }
  line.db = parsed.values.db;
  line.again = parsed.values.again;
  if (parsed.values.help) line.request = CommandLine::Request::kHelp;
  // Tested last, so version wins when both flags are set. A bad value has already returned as a
  // usage error by here, whatever these flags say.
  if (parsed.values.version) line.request = CommandLine::Request::kVersion;
  return line;
}

std::optional<std::vector<std::string>> BatchArguments(const std::vector<std::string>& arguments) {
  // The search ends at "--", so a batch word after it stays an ordinary argument. Only the first
  // batch word is taken out and the order of the others is kept. Given alone, it yields an empty
  // list, which is not the same as nullopt.
  for (std::size_t i = 0; i < arguments.size() && arguments[i] != "--"; ++i) {
    if (arguments[i] != kBatchWord) continue;
    std::vector<std::string> rest(arguments.begin(), arguments.begin() + static_cast<long>(i));
    rest.insert(rest.end(), arguments.begin() + static_cast<long>(i) + 1, arguments.end());
    return rest;
  }
  return std::nullopt;
}

std::optional<CommandLineOutcome> HandleCommandLine(const std::vector<std::string>& arguments) {
  const CommandLine line = ParseCommandLine(arguments);
  switch (line.request) {
    case CommandLine::Request::kHelp:
      return CommandLineOutcome{0, Help(), ""};
    case CommandLine::Request::kVersion:
      return CommandLineOutcome{0, VersionText(), ""};
    case CommandLine::Request::kRun:
      return std::nullopt;
    case CommandLine::Request::kUsageError:
      break;
  }
  if (!line.wrongValue.empty()) {
    return CommandLineOutcome{
        kUsageErrorStatus, "",
        "mirnovet: " + line.wrongValue + " (" + ModeUsage(Mode::kScreen, "usage: ") + ")\n"};
  }
  return CommandLineOutcome{kUsageErrorStatus, "",
                            "mirnovet: unexpected argument '" + line.wrongArgument + "' (" +
                                UsageOverview("usage: ") + ")\n"};
}

int WriteOutcome(const CommandLineOutcome& outcome, std::FILE* output, std::FILE* error) {
  std::fputs(outcome.output.c_str(), output);
  // Output is buffered, so a full disk may show only at the flush; ferror also catches a failure
  // that fputs met earlier.
  if (std::fflush(output) != 0 || std::ferror(output)) {
    // Saved at once, since the calls that report the failure may change errno.
    const int cause = errno;
    std::fprintf(error, "mirnovet: cannot write to standard output: %s\n", std::strerror(cause));
    return kWriteFailureStatus;
  }
  std::fputs(outcome.error.c_str(), error);
  return outcome.exitStatus;
}

}  // namespace mirnovet
