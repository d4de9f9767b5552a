// The options of `mirnovet --batch`: where the catalogue goes, which disks,
// which directories of each, and how much is said on standard error. They
// are rows of the program's one option table (options/option_table.h).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "options/option_table.h"

namespace mirnovet {

// Batch mode's values are the table's.
using BatchOptions = OptionValues;

struct BatchParse {
  std::optional<BatchOptions> options;
  std::string error;  // the usage error's one line, when there are no options
};

// Reads the arguments after --batch, as ParseOptions reads them. --help and
// --version may stand anywhere and are answered whatever else is there;
// otherwise a wrong --formats list, an empty catalogue name and no disk
// (neither a DISK nor --disks-from) are usage errors.
BatchParse ParseBatchOptions(const std::vector<std::string>& arguments);

// What --help or --version asks to print; nothing when neither is given.
std::optional<std::string> BatchAnswer(const BatchOptions& options);

// The disks listed in `text`, one a line: a trailing CR is no part of a name
// and empty lines are left out.
std::vector<std::string> DiskListLines(const std::string& text);

// The error when the disk lists read (`lists`, the --disks-from files) held
// no disk and no DISK was named: "mirnovet: no disk named: the disk list
// empty.txt is empty".
std::string NoDiskInLists(const std::vector<std::string>& lists);

// The usage line that errors point to ("usage: mirnovet --batch [-o FILE]
// ..."), and the text of --batch --help.
std::string BatchUsage();
std::string BatchHelp();

}  // namespace mirnovet
