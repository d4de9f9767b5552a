// The options of `mirnovet --batch`: where the catalogue goes, which disks,
// which directories of each, and how much is said on standard error.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/archives/archive_formats.h"

namespace mirnovet {

struct BatchOptions {
  std::string output = "CATALOG.TXT";    // a host path; "-" is standard output
  std::vector<std::string> disks;        // named on the command line, then --disks-from's
  std::optional<std::string> disksFrom;  // a file of disks, one a line; "-" standard input
  bool recursive = false;
  std::string path;  // the DOS directory of each disk to start from; "" its root
  bool quiet = false;
  ArchiveFormats formats;                  // --formats LIST: *.ARC alone without it
  std::optional<std::string> formatsList;  // as given, read once all options are
  bool help = false;
};

struct BatchParse {
  std::optional<BatchOptions> options;
  std::string error;  // the usage error's one line, when there are no options
};

// Reads the arguments after --batch. Options and disks may mix; "--" ends
// the options. A long option's value follows it or an "=", a short one's
// follows it or is the next argument; short options without a value may be
// run together ("-rq").
BatchParse ParseBatchOptions(const std::vector<std::string>& arguments);

// The disks listed in `text`, one a line: a trailing CR is no part of a name
// and empty lines are left out.
std::vector<std::string> DiskListLines(const std::string& text);

// The usage line that errors point to, and the text of --batch --help.
extern const char kBatchUsage[];
extern const char kBatchHelp[];

}  // namespace mirnovet
