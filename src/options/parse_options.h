// The arguments read against the option table, for one mode: the values,
// or the first fault with the argument it lies in. The messages are the
// caller's, who knows how its mode speaks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "options/option_table.h"

namespace mirnovet {

enum class OptionFault : std::uint8_t {
  kNone,
  kUnknown,       // no option of this mode has that name
  kTakesNoValue,  // "--quiet=yes"
  kNeedsValue,    // the last argument is an option that takes a value
  kNotAlone,      // a request beside another argument, where requests stand alone
};

// Whether a request (--help, --version) must be the only argument, or may
// stand among others and is answered all the same.
enum class Requests : std::uint8_t { kStandAlone, kAnywhere };

struct ParsedOptions {
  OptionValues values;  // what was read; with a fault, up to it
  OptionFault fault = OptionFault::kNone;
  std::string argument;  // with a fault: the whole argument it lies in, as written
  std::string option;    // with a fault: the option as a message names it ("-x", "--path")
  const OptionRow* row = nullptr;  // with kTakesNoValue and kNeedsValue: the option's row
};

// Reads `arguments` (after the program's name, and after --batch in batch
// mode). Options and disks may mix; "--" ends the options, and "-" alone is
// a disk. A long option's value follows it or an "=", a short one's follows
// it in the same argument or is the next argument; short options without a
// value may run together ("-rq"). A later value of an option replaces an
// earlier one, except where the row gathers them (--disks-from).
ParsedOptions ParseOptions(const std::vector<std::string>& arguments, Mode mode, Requests requests);

}  // namespace mirnovet
