// --help, --version and the usage error.
#include "shell/command_line.h"

namespace mirnovet {
namespace {

constexpr int kUsageErrorStatus = 2;

const char kHelp[] =
    "Usage: mirnovet [--help | --version]\n"
    "Catalogues the members of ARC archives into a plain-text catalogue file.\n"
    "It runs full screen in a terminal of at least 80 x 25 characters.\n"
    "\n"
    "Environment:\n"
    "  MIRNOVET_DRIVE_<L>  host directory of drive L: (C: is / unless set)\n"
    "  MIRNOVET_LABEL_<L>  volume label of drive L:\n";

}  // namespace

std::optional<CommandLineOutcome> HandleCommandLine(const std::vector<std::string>& arguments) {
  if (arguments.empty()) return std::nullopt;
  if (arguments.size() == 1 && arguments[0] == "--help") return CommandLineOutcome{0, kHelp, ""};
  if (arguments.size() == 1 && arguments[0] == "--version") {
    return CommandLineOutcome{0, "mirnovet " MIRNOVET_VERSION "\n", ""};
  }
  return CommandLineOutcome{kUsageErrorStatus, "",
                            "mirnovet: unexpected argument '" + arguments[0] +
                                "' (usage: mirnovet [--help | --version])\n"};
}

}  // namespace mirnovet
