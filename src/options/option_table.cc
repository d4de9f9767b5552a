// The rows of the option table. One more option is one row more here and,
// where it is a new kind of value, one field more in OptionValues.
#include "options/option_table.h"

namespace mirnovet {
namespace {

// Keeps the options in one constant table, where each row carries, beside its names and help, a
// function that writes the option's value into an OptionValues. A caller finds a row by name and
// mode with FindLongOption or FindShortOption and then calls its store; usage and help walk the
// same rows through OptionRows. The store functions check nothing: the texts of --formats and
// --nested are kept as given, and ParseNestedDepth turns a --nested text into a number in a
// separate step. The rows have static storage, so pointers and spans to them stay valid for the
// whole run.
constexpr Modes kBoth = Mode::kScreen | Mode::kBatch;
using Question = OptionValues::Question;

// The lookups return the first row that fits, so a name may stand twice only in rows whose modes
// do not overlap; otherwise the later row is never reached. An empty argument makes TakesValue()
// false, and the row's function then ignores the value it is handed. The functions capture
// nothing, which is what lets them convert to the plain pointer in OptionRow::store.
constexpr OptionRow kRows[] = {
    {'o', "output", "FILE", Mode::kBatch, Role::kSetting,
     "the catalogue (default CATALOG.TXT here; - for standard output)",
     [](OptionValues& v, std::string_view value) { v.output = value; }},
    {'\0', "disks-from", "FILE", Mode::kBatch, Role::kSetting,
     "more disks, one a line (- for standard input); may be given more than once",
     [](OptionValues& v, std::string_view value) { v.disksFrom.emplace_back(value); }},
    {'r', "recursive", "", Mode::kBatch, Role::kSetting,
     "every directory of each disk, not only the first",
     [](OptionValues& v, std::string_view) { v.recursive = true; }},
    {'\0', "path", "DIR", Mode::kBatch, Role::kSetting,
     "the directory of each disk to start from (\\UTILS)",
     [](OptionValues& v, std::string_view value) { v.path = value; }},
    {'q', "quiet", "", Mode::kBatch, Role::kSetting,
     "no progress line and no summary; problems are still named",
     [](OptionValues& v, std::string_view) { v.quiet = true; }},
    {'\0', "formats", "LIST", kBoth, Role::kSetting,
     "which archives to catalogue, a comma list of: $FORMATS. Each archive is then read for "
     "what its content is, whatever its name.",
     [](OptionValues& v, std::string_view value) { v.formatsList = value; }},
    {'\0', "test", "", kBoth, Role::kSetting,
     "every member decoded in memory and its CRC and length checked; each that fails is a "
     "problem",
     [](OptionValues& v, std::string_view) { v.checks.testing = MemberTesting::kTest; }},
    {'\0', "nested", "DEPTH", kBoth, Role::kSetting,
     "members that are archives (or disk images) opened in memory and their members catalogued "
     "too, DEPTH "
     "levels down (0 to 16); their lines name the chain, as OUTER>INNER.ARC",
     [](OptionValues& v, std::string_view value) { v.nestedText = value; }},
    {'\0', "db", "FILE", kBoth | Mode::kQuestions, Role::kSetting,
     "the collection's database: each disk's archives, members and lines recorded; a disk "
     "recorded whole and unchanged is passed by",
     [](OptionValues& v, std::string_view value) { v.db = value; }},
    {'\0', "again", "", kBoth, Role::kSetting, "with --db: every disk read again, recorded or not",
     [](OptionValues& v, std::string_view) { v.again = true; }},
    {'\0', "json", "", Mode::kBatch | Mode::kQuestions, Role::kSetting,
     "JSON: one object a member in place of the catalogue's lines; answers as JSON",
     [](OptionValues& v, std::string_view) { v.json = true; }},
    {'\0', "find", "PATTERN", Mode::kQuestions, Role::kSetting,
     "the members whose name matches PATTERN (* and ?), and where they lie",
     [](OptionValues& v, std::string_view value) {
       // The questions share one pair of fields, so the last one given wins: --find A --export B
       // leaves kExport with "B". --dups and --disks set only the question, so questionValue has a
       // meaning only beside kFind, kExport and kImport.
       v.question = Question::kFind;
       v.questionValue = value;
     }},
    {'\0', "dups", "", Mode::kQuestions, Role::kSetting,
     "the members held more than once (the same size and CRC)",
     [](OptionValues& v, std::string_view) { v.question = Question::kDups; }},
    {'\0', "disks", "", Mode::kQuestions, Role::kSetting,
     "the disks recorded, and which must be read again",
     [](OptionValues& v, std::string_view) { v.question = Question::kDisks; }},
    {'\0', "export", "FILE", Mode::kQuestions, Role::kSetting,
     "the catalogue from the collection, each disk once, into FILE (- for standard output)",
     [](OptionValues& v, std::string_view value) {
       v.question = Question::kExport;
       v.questionValue = value;
     }},
    {'\0', "import", "FILE", Mode::kQuestions, Role::kSetting,
     "members as --batch --json writes them, from FILE (- for standard input)",
     [](OptionValues& v, std::string_view value) {
       v.question = Question::kImport;
       v.questionValue = value;
     }},
    {'\0', "help", "", kBoth, Role::kRequest, "this help",
     [](OptionValues& v, std::string_view) { v.help = true; }},
    {'\0', "version", "", kBoth, Role::kRequest, "the version",
     [](OptionValues& v, std::string_view) { v.version = true; }},
};

}  // namespace

// Writes depth only on success and error only on failure, so a caller's earlier depth survives a
// bad value. Leading zeros are accepted: "007" gives 7.
bool ParseNestedDepth(std::string_view text, unsigned& depth, std::string& error) {
  unsigned value = 0;
  // An empty text never enters the loop, so it has to be refused from the start.
  bool digits = !text.empty();
  for (char c : text) {
    // Testing value before the next digit is added keeps the sum from overflowing: it is at most
    // 16 here, so at most 169 afterwards. A long run of nines stops at its third character, with
    // value at 99.
    if (c < '0' || c > '9' || value > kMostNested) {
      digits = false;
      break;
    }
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  // The loop tests the value only ahead of a further digit, so the last digit needs this second
  // test: "17" leaves the loop with digits still true and value 17.
  if (!digits || value > kMostNested) {
    error = "--nested takes a depth from 0 to " + std::to_string(kMostNested) + ", not '" +
            std::string(text) + "'";
    return false;
  }
  depth = value;
  return true;
}

std::span<const OptionRow> OptionRows() {
  return kRows;
}

// Compares the whole name, so an abbreviation such as "form" finds nothing. An option that only
// another mode takes gives the same null as a name that does not exist.
const OptionRow* FindLongOption(std::string_view name, Mode mode) {
  for (const OptionRow& row : kRows) {
    if (row.longName == name && row.modes.Has(mode)) return &row;
  }
  return nullptr;
}

const OptionRow* FindShortOption(char name, Mode mode) {
  for (const OptionRow& row : kRows) {
    // Rows without a short name hold '\0', so without the first test a '\0' passed as name would
    // match one of them.
    if (row.shortName != '\0' && row.shortName == name && row.modes.Has(mode)) return &row;
  }
  return nullptr;
}

}  // namespace mirnovet
