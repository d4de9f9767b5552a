// The command line: the program itself takes no arguments; --help and
// --version answer and end it.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace mirnovet {

struct CommandLineOutcome {
  int exitStatus;
  std::string output;  // for standard output
  std::string error;   // for standard error
};

// Nothing when the program should start; otherwise what to print and the
// exit status to end with.
std::optional<CommandLineOutcome> HandleCommandLine(const std::vector<std::string>& arguments);

}  // namespace mirnovet
