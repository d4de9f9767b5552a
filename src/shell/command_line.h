// The command line of the full-screen program, read from the program's one
// option table (options/option_table.h): --help and --version answer and
// end the program; the other arguments name the disks to work on.
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "platform/archives/archive_formats.h"
#include "platform/archives/member_checks.h"

namespace mirnovet {

struct CommandLine {
  enum class Request { kRun, kHelp, kVersion, kUsageError };
  Request request = Request::kRun;
  std::vector<std::string> disks;  // the arguments that are no options, in order
  ArchiveFormats formats;          // --formats LIST (or --formats=LIST); *.ARC alone without it
  MemberChecks checks;             // --test and --nested DEPTH
  std::optional<std::string> db;   // --db FILE: each disk recorded in the collection
  bool again = false;              // --again: disks recorded whole catalogued again
  std::string wrongArgument;       // with kUsageError: the first that cannot stand where it is
  std::string wrongValue;          // with kUsageError: why an option's value is wrong or missing
};

// Reads the arguments (without the program's name). "--" ends the options:
// what follows it is a disk even when it starts with "-". --help and
// --version stand alone; an option the full-screen program does not take is
// wrong wherever it is, and so is --formats without a list or with a word
// that is no format.
CommandLine ParseCommandLine(const std::vector<std::string>& arguments);

struct CommandLineOutcome {
  int exitStatus;
  std::string output;  // for standard output
  std::string error;   // for standard error
};

// The arguments for batch mode, when --batch stands among the options
// (before any "--"): all the others, in order.
std::optional<std::vector<std::string>> BatchArguments(const std::vector<std::string>& arguments);

// Nothing when the program should start (with the disks the arguments
// name); otherwise what to print and the exit status to end with.
std::optional<CommandLineOutcome> HandleCommandLine(const std::vector<std::string>& arguments);

// Prints the outcome and gives the exit status to end with: its own, or 1
// with a message on `error` when `output` could not take what it prints.
int WriteOutcome(const CommandLineOutcome& outcome, std::FILE* output, std::FILE* error);

}  // namespace mirnovet
