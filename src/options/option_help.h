// The usage lines and the help's list of options, made from the option
// table, so that what --help and a usage error say is what the parser
// takes.
#pragma once

#include <string>
#include <string_view>

#include "options/option_table.h"

namespace mirnovet {

// `lead` and the usage of `mode` with each of its settings, wrapped before
// 80 columns under the first option: "usage: mirnovet [--formats LIST]
// [DISK...]", "usage: mirnovet --batch [-o FILE] [--disks-from FILE] ...
// DISK...". No line end at the end.
std::string ModeUsage(Mode mode, std::string_view lead);

// Every way to start the program, one a line, the first after `lead`, the
// others under it: the full-screen usage, batch mode's with [OPTION...],
// and the requests ("mirnovet --help | --version"). No line end at the end.
std::string UsageOverview(std::string_view lead);

// The settings `mode` takes, one an entry ("  -o, --output FILE  the
// catalogue ..."), each help line wrapped in a column of its own; every
// line ends with a line end.
std::string OptionList(Mode mode);

// The format words of --formats as help names them, with their extensions
// where a word has more than one: "arc (*.ARC, the default), pak (*.PAK,
// *.ARK), zip, ..., or all".
std::string FormatsForHelp();

// What --version prints: "mirnovet 2.0.0" and a line end.
std::string VersionText();

}  // namespace mirnovet
