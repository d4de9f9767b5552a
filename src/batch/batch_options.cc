// The batch options, read from one table: each option a row, so that one
// more is a row more.
#include "batch/batch_options.h"

#include <string_view>

namespace mirnovet {

const char kBatchUsage[] =
    "usage: mirnovet --batch [-o FILE] [--disks-from FILE] [-r] [--path DIR] [-q]\n"
    "                        [--formats LIST] DISK...";

const char kBatchHelp[] =
    "Usage: mirnovet --batch [OPTION...] DISK...\n"
    "Catalogues each DISK in turn without a screen or a key: the same lines, in\n"
    "the same order, as Go and Continue over the same disks give.\n"
    "\n"
    "  -o, --output FILE    the catalogue (default CATALOG.TXT here; - for\n"
    "                       standard output)\n"
    "      --disks-from FILE  more disks, one a line (- for standard input)\n"
    "  -r, --recursive      every directory of each disk, not only the first\n"
    "      --path DIR       the directory of each disk to start from (\\UTILS)\n"
    "  -q, --quiet          no progress line and no summary; problems are still\n"
    "                       named\n"
    "      --formats LIST   which archives: a comma list of arc (the default),\n"
    "                       pak, zip, lzh, arj, zoo, or all\n"
    "\n"
    "Exit status: 0 when everything was read, 1 when something could not be\n"
    "(each named on standard error), 2 for a usage error, a disk that does not\n"
    "exist or a catalogue that cannot be written.\n"
    "  parallel -j$(nproc) mirnovet --batch -q ::: *.img\n";

namespace {

// The handlers in `apply` capture nothing, so each converts to this plain function pointer. A row
// with `takesValue` false still gets a `value`, which is then the empty string.
struct OptionRow {
  char shortName;  // '\0' for none
  std::string_view longName;
  bool takesValue;
  void (*apply)(BatchOptions& options, const std::string& value);
};

const OptionRow kOptions[] = {
    {'o', "output", true, [](BatchOptions& o, const std::string& v) { o.output = v; }},
    {'\0', "disks-from", true, [](BatchOptions& o, const std::string& v) { o.disksFrom = v; }},
    {'r', "recursive", false, [](BatchOptions& o, const std::string&) { o.recursive = true; }},
    {'\0', "path", true, [](BatchOptions& o, const std::string& v) { o.path = v; }},
    {'q', "quiet", false, [](BatchOptions& o, const std::string&) { o.quiet = true; }},
    {'\0', "formats", true, [](BatchOptions& o, const std::string& v) { o.formatsList = v; }},
    {'\0', "help", false, [](BatchOptions& o, const std::string&) { o.help = true; }},
};

// Matches the whole name only, with no abbreviations. The pointer leads into the static table, so
// it stays valid, and null means an unknown name.
const OptionRow* FindLong(std::string_view name) {
  for (const OptionRow& row : kOptions) {
    if (row.longName == name) return &row;
  }
  return nullptr;
}

const OptionRow* FindShort(char name) {
  for (const OptionRow& row : kOptions) {
    // Rows without a short form hold '\0', so without the first test a NUL inside an argument
    // would match "disks-from".
    if (row.shortName != '\0' && row.shortName == name) return &row;
  }
  return nullptr;
}

// Leaves `options` empty, which is how a caller tells a usage error from a result.
BatchParse Wrong(const std::string& what) {
  return {std::nullopt, "mirnovet: " + what + " (" + kBatchUsage + ")"};
}

}  // namespace

// Goes through the arguments once, left to right, applying each option as it is met, so a repeated
// option keeps its last value. The first error returns at once and drops what was gathered; checks
// that need the whole command line wait until after the loop.
BatchParse ParseBatchOptions(const std::vector<std::string>& arguments) {
  BatchOptions options;
  bool optionsEnded = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    // The size test makes a lone "-" and an empty argument disks rather than options.
    if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
      options.disks.push_back(argument);
    } else if (argument == "--") {
      optionsEnded = true;
    } else if (argument[1] == '-') {
      const std::size_t equals = argument.find('=');
      // For "--output=-" the "=" is at index 8, so 6 characters from index 2 give "output".
      const std::string_view name = std::string_view(argument).substr(
          2, equals == std::string::npos ? std::string::npos : equals - 2);
      const OptionRow* row = FindLong(name);
      if (row == nullptr) return Wrong("unknown option '" + argument + "'");
      std::string value;
      if (equals != std::string::npos) {
        if (!row->takesValue) return Wrong("option '--" + std::string(name) + "' takes no value");
        // The value may be empty here, as in "--path=".
        value = argument.substr(equals + 1);
      } else if (row->takesValue) {
        if (i + 1 >= arguments.size()) return Wrong("option '" + argument + "' needs a value");
        // The next argument is taken whatever it looks like: "--output -q" names the catalogue
        // "-q". The increment keeps the loop from reading it again as an option or a disk.
        value = arguments[++i];
      }
      row->apply(options, value);
    } else {
      // With "-qo C.TXT", q is applied first, then o finds nothing after it and takes "C.TXT" from
      // the next argument.
      for (std::size_t j = 1; j < argument.size(); ++j) {
        const OptionRow* row = FindShort(argument[j]);
        if (row == nullptr) return Wrong("unknown option '-" + std::string(1, argument[j]) + "'");
        std::string value;
        if (row->takesValue) {
          if (j + 1 < argument.size()) {
            value = argument.substr(j + 1);
          } else if (i + 1 < arguments.size()) {
            value = arguments[++i];
          } else {
            return Wrong("option '-" + std::string(1, argument[j]) + "' needs a value");
          }
          row->apply(options, value);
          // The rest of the argument was the value; going on would read the X of "-oX.TXT" as an
          // option.
          break;
        }
        row->apply(options, value);
      }
    }
  }
  // Comes before the checks below, so --help needs no disk and is not refused for a bad format
  // list. An unknown option anywhere has already returned an error.
  if (options.help) return {options, ""};
  if (options.formatsList) {
    std::string wrong;
    if (!ParseArchiveFormats(*options.formatsList, options.formats, wrong)) return Wrong(wrong);
  }
  if (options.output.empty()) return Wrong("the catalogue's name is empty");
  // The list named by --disks-from is not opened here, so it counts as disks even if it turns out
  // to be empty.
  if (options.disks.empty() && !options.disksFrom) return Wrong("no disk named");
  return {options, ""};
}

std::vector<std::string> DiskListLines(const std::string& text) {
  std::vector<std::string> disks;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) disks.push_back(std::move(line));
    // After a last line without a newline this is one past the size, which ends the loop.
    start = end + 1;
  }
  return disks;
}

}  // namespace mirnovet
