// Runs a host program for a test: argv in, exit status and output out, with
// standard input from /dev/null. No shell is involved.
#pragma once

#include <string>
#include <vector>

namespace mirnovet::testing {

struct CommandResult {
  int exitStatus = -1;  // 128 + signal when the program was killed
  std::string output;   // standard output
  std::string error;    // standard error
};

// Runs argv[0] (searched in PATH) with this process's environment changed
// by `environment`: "NAME=value" sets a variable, a bare "NAME" removes it.
CommandResult RunCommand(const std::vector<std::string>& argv,
                         const std::vector<std::string>& environment = {});

}  // namespace mirnovet::testing
