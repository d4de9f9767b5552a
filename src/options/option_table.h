// The command line's options, one table for the program and for --batch:
// each option is one row (its names, its value, the modes that take it,
// its help line and where it is stored), and the parser, the usage lines
// and the help's option list are all read from it.
//
// One more option: a row in kRows (option_table.cc), where usage and help
// are to name it; a field in OptionValues for what it stores; and where
// the mode acts on it, a look at that field in the mode's front end
// (shell/command_line.cc, batch/batch_options.cc and what they feed). A
// check that needs every option read first (--formats's list) goes there
// too. A new mode is a Mode, a row of kModes in option_help.cc and a front
// end.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/archives/archive_formats.h"
#include "platform/archives/member_checks.h"

namespace mirnovet {

// How the program runs: full screen, `--batch` without one, or the
// collection's questions (--db FILE --find ...), answered and done.
enum class Mode : std::uint8_t { kScreen = 1, kBatch = 2, kQuestions = 4 };

// A set of modes: the ones that take an option.
class Modes {
 public:
  // Implicit: one mode is the set of it alone.
  constexpr Modes(Mode mode) : bits_(static_cast<std::uint8_t>(mode)) {}
  constexpr Modes operator|(Modes other) const { return Modes(bits_ | other.bits_); }
  constexpr bool Has(Mode mode) const { return (bits_ & static_cast<std::uint8_t>(mode)) != 0; }

 private:
  explicit constexpr Modes(int bits) : bits_(static_cast<std::uint8_t>(bits)) {}
  std::uint8_t bits_;
};
constexpr Modes operator|(Mode a, Mode b) {
  return Modes(a) | Modes(b);
}

// Every value the options give, whichever mode takes them.
struct OptionValues {
  std::vector<std::string> disks;      // the arguments that are no options, in order
  std::string output = "CATALOG.TXT";  // a host path; "-" is standard output
  std::vector<std::string> disksFrom;  // files of disks, one a line; "-" standard input
  bool recursive = false;
  std::string path;  // the DOS directory of each disk to start from
  bool quiet = false;
  std::optional<std::string> formatsList;  // --formats as given, read once all options are
  ArchiveFormats formats;                  // what formatsList chose: *.ARC alone without it
  std::optional<std::string> nestedText;   // --nested as given, read once all options are
  MemberChecks checks;  // --test, and the depth nestedText chose (none without it)
  bool help = false;
  bool version = false;
  std::optional<std::string> db;  // the collection's database, --db
  bool again = false;             // every disk read, recorded or not
  bool json = false;              // JSON: members as JSON Lines, answers as JSON
  // The question asked of the collection, with its value where it takes one.
  enum class Question : std::uint8_t { kNone, kFind, kDups, kDisks, kExport, kImport };
  Question question = Question::kNone;
  std::string questionValue;  // --find's pattern, --export's or --import's file
};

// The deepest --nested takes.
inline constexpr unsigned kMostNested = 16;

// Reads a --nested value: a whole number from 0 to kMostNested. False, with
// why in `error`, for anything else.
bool ParseNestedDepth(std::string_view text, unsigned& depth, std::string& error);

// A setting shapes the run; a request (--help, --version) is answered in
// place of it.
enum class Role : std::uint8_t { kSetting, kRequest };

struct OptionRow {
  char shortName;             // '\0' for none
  std::string_view longName;  // without the "--"
  std::string_view argument;  // the value's name in usage and help ("FILE"); "" for none
  Modes modes;                // the modes that take it
  Role role;
  // The help line, wrapped where the help is made; "$FORMATS" stands for
  // the list of format words.
  std::string_view help;
  void (*store)(OptionValues& values, std::string_view value);

  bool TakesValue() const { return !argument.empty(); }
};

// The rows, in the order usage and help name them.
std::span<const OptionRow> OptionRows();

// The row of "--name" or "-c" that `mode` takes; nothing when it takes none.
const OptionRow* FindLongOption(std::string_view name, Mode mode);
const OptionRow* FindShortOption(char name, Mode mode);

// The program's name, and the word that starts batch mode.
inline constexpr std::string_view kProgramName = "mirnovet";
inline constexpr std::string_view kBatchWord = "--batch";

}  // namespace mirnovet
