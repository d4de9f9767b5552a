// The batch options read from the program's option table, and the messages
// batch mode gives for them.
#include "batch/batch_options.h"

#include "options/option_help.h"
#include "options/parse_options.h"

namespace mirnovet {
namespace {

// Leaving options empty is what marks the failure. "no disk named" becomes "mirnovet: no disk
// named (usage: mirnovet --batch ...)", with the whole usage text inside the parentheses.
BatchParse Wrong(const std::string& what) {
  return {std::nullopt, "mirnovet: " + what + " (" + BatchUsage() + ")"};
}

std::string FaultText(const ParsedOptions& parsed) {
  switch (parsed.fault) {
    case OptionFault::kTakesNoValue:
      return "option '" + parsed.option + "' takes no value";
    case OptionFault::kNeedsValue:
      return "option '" + parsed.option + "' needs a value";
    // These faults share the text after the switch. ParseBatchOptions never passes kNone, and with
    // no default label a compiler can warn when a new fault has no case.
    case OptionFault::kNone:
    case OptionFault::kUnknown:
    case OptionFault::kNotAlone:
      break;
  }
  return "unknown option '" + parsed.option + "'";
}

}  // namespace

std::string BatchUsage() {
  return ModeUsage(Mode::kBatch, "usage: ");
}

std::string BatchHelp() {
  return "Usage: " + std::string(kProgramName) + " " + std::string(kBatchWord) +
         " [OPTION...] DISK...\n"
         "Catalogues each DISK in turn without a screen or a key: the same lines, in\n"
         "the same order, as Go and Continue over the same disks give.\n"
         "\n" +
         OptionList(Mode::kBatch) +
         "\n"
         "Exit status: 0 when everything was read, 1 when something could not be\n"
         "(each named on standard error), 2 for a usage error, no disk at all, a disk\n"
         "that does not exist or a catalogue that cannot be written.\n"
         "  parallel -j$(nproc) mirnovet --batch -q ::: *.img\n";
}

BatchParse ParseBatchOptions(const std::vector<std::string>& arguments) {
  ParsedOptions parsed = ParseOptions(arguments, Mode::kBatch, Requests::kAnywhere);
  if (parsed.fault != OptionFault::kNone) return Wrong(FaultText(parsed));
  BatchOptions& options = parsed.values;
  // Returning before the checks below lets --help be answered without a disk and whatever the
  // --formats list holds.
  if (options.help || options.version) return {options, ""};
  if (options.formatsList) {
    std::string wrong;
    if (!ParseArchiveFormats(*options.formatsList, options.formats, wrong)) return Wrong(wrong);
  }
  if (options.nestedText) {
    std::string wrong;
    if (!ParseNestedDepth(*options.nestedText, options.checks.nestedDepth, wrong))
      return Wrong(wrong);
  }
  if (options.output.empty()) return Wrong("the catalogue's name is empty");
  // Every disk goes into drive A:; a path on another drive names nothing.
  if (const std::string& path = options.path;
      path.size() >= 2 && path[1] == ':' && path[0] != 'A' && path[0] != 'a') {
    // "C:\UTILS" ends here. "A:\UTILS", "a:\UTILS" and "\UTILS" pass, and the size test keeps an
    // empty or one-character path from being indexed.
    return Wrong("--path " + path + ": the disks are read in drive A:");
  }
  // A --disks-from name is enough here, since no list has been read yet. That the lists hold no
  // disk can only be found later, which is what NoDiskInLists words.
  if (options.disks.empty() && options.disksFrom.empty()) return Wrong("no disk named");
  return {options, ""};
}

// Help wins when both were asked for.
std::optional<std::string> BatchAnswer(const BatchOptions& options) {
  if (options.help) return BatchHelp();
  if (options.version) return VersionText();
  return std::nullopt;
}

std::vector<std::string> DiskListLines(const std::string& text) {
  std::vector<std::string> disks;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    // The CR goes before the test for an empty line, so "\r\n" gives no disk. Just one CR is taken
    // off, and blanks stay part of the name.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) disks.push_back(std::move(line));
    // After a last line without a newline, end is text.size(), so start passes the size and the
    // loop stops.
    start = end + 1;
  }
  return disks;
}

std::string NoDiskInLists(const std::vector<std::string>& lists) {
  if (lists.empty()) return "mirnovet: no disk named";
  std::string names;
  for (std::size_t i = 0; i < lists.size(); ++i) {
    // Two lists read "a and b", three read "a, b and c": only the last name has " and " before it.
    if (i > 0) names += i + 1 == lists.size() ? " and " : ", ";
    names += lists[i];
  }
  return "mirnovet: no disk named: the disk list" + std::string(lists.size() > 1 ? "s " : " ") +
         names + (lists.size() > 1 ? " are empty" : " is empty");
}

}  // namespace mirnovet
