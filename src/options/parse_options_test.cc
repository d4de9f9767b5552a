// The option table read for each mode: which faults the parser finds where,
// and that every row of a mode is in its usage and its help.
#include "options/parse_options.h"

#include <gtest/gtest.h>

#include <cctype>

#include "options/option_help.h"

namespace mirnovet {
namespace {

// Checks the parser and the help text against the same option table. The first two tests feed
// argument lists to ParseOptions and look at the fault or at the stored values. The last one
// builds usage and help for each mode, compares them row by row with OptionRows, and then pins
// some full texts. A new setting for the full-screen mode or the questions therefore changes the
// expected strings at the end as well.
TEST(ParseOptionsTest, EachModeTakesItsOwnRowsAndNamesTheFirstFault) {
  struct Case {
    std::vector<std::string> arguments;
    Mode mode;
    Requests requests;
    OptionFault fault;
    std::string argument;  // the argument the fault lies in
    std::string option;
  };
  using F = OptionFault;
  constexpr Mode kScreen = Mode::kScreen;
  constexpr Mode kBatch = Mode::kBatch;
  constexpr Requests kAlone = Requests::kStandAlone;
  constexpr Requests kAnywhere = Requests::kAnywhere;
  // An unknown long option is reported with its value, "--output=x", but an unknown letter by
  // itself: "-rqx" gives "-x", after r and q were taken. In the last case "--" comes first, so
  // "--help" is a disk and no request is seen.
  const Case cases[] = {
      {{"-o", "x", "d"}, kBatch, kAnywhere, F::kNone, "", ""},
      {{"-o", "x", "d"}, kScreen, kAlone, F::kUnknown, "-o", "-o"},
      {{"--output=x"}, kScreen, kAlone, F::kUnknown, "--output=x", "--output=x"},
      {{"-rqx"}, kBatch, kAnywhere, F::kUnknown, "-rqx", "-x"},
      {{"--quiet=1"}, kBatch, kAnywhere, F::kTakesNoValue, "--quiet=1", "--quiet"},
      {{"d", "-rqo"}, kBatch, kAnywhere, F::kNeedsValue, "-rqo", "-o"},
      {{"--formats"}, kScreen, kAlone, F::kNeedsValue, "--formats", "--formats"},
      {{"--help", "d"}, kScreen, kAlone, F::kNotAlone, "d", "d"},
      {{"d", "--version"}, kScreen, kAlone, F::kNotAlone, "--version", "--version"},
      {{"--help", "--"}, kScreen, kAlone, F::kNone, "", ""},
      {{"d", "--version", "-q"}, kBatch, kAnywhere, F::kNone, "", ""},
      {{"--", "--help", "-x"}, kScreen, kAlone, F::kNone, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    const ParsedOptions parsed = ParseOptions(c.arguments, c.mode, c.requests);
    EXPECT_EQ(parsed.fault, c.fault);
    EXPECT_EQ(parsed.argument, c.argument);
    EXPECT_EQ(parsed.option, c.option);
  }
}

TEST(ParseOptionsTest, ValuesGoWhereTheirRowsStoreThem) {
  // In "-qo-" the q is a flag and o takes the remaining "-" as its value. --disks-from appears in
  // both spellings to show that the row gathers its values, and "-r" after "--" must become a disk
  // and leave recursive false.
  const ParsedOptions parsed = ParseOptions(
      {"-qo-", "--disks-from", "a", "d1", "--path=\\UTILS", "--disks-from=b", "--", "-r"},
      Mode::kBatch, Requests::kAnywhere);
  ASSERT_EQ(parsed.fault, OptionFault::kNone);
  EXPECT_TRUE(parsed.values.quiet);
  EXPECT_FALSE(parsed.values.recursive);
  EXPECT_EQ(parsed.values.output, "-");
  EXPECT_EQ(parsed.values.path, "\\UTILS");
  EXPECT_EQ(parsed.values.disksFrom, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(parsed.values.disks, (std::vector<std::string>{"d1", "-r"}));
}

// Whether `text` names `option` as a whole word ("--disks", not the start
// of "--disks-from").
bool Names(const std::string& text, const std::string& option) {
  // Searching on from at + 1 lets a rejected hit be followed by a good one: in "--disks-from
  // --disks" the first is turned down for the '-' after it, the second is accepted. Only the end
  // of the word is tested, not what stands before it.
  for (std::size_t at = text.find(option); at != std::string::npos;
       at = text.find(option, at + 1)) {
    const std::size_t after = at + option.size();
    if (after == text.size() || (text[after] != '-' && !std::isalnum(text[after]))) return true;
  }
  return false;
}

TEST(ParseOptionsTest, EverySettingOfAModeIsInItsUsageAndItsHelp) {
  for (const Mode mode : {Mode::kScreen, Mode::kBatch, Mode::kQuestions}) {
    const std::string usage = ModeUsage(mode, "usage: ");
    const std::string help = OptionList(mode);
    for (const OptionRow& row : OptionRows()) {
      // OptionList and ModeUsage name settings only, so request rows would fail the comparisons
      // below.
      if (row.role != Role::kSetting) continue;
      SCOPED_TRACE(row.longName);
      const std::string spelled = "--" + std::string(row.longName);
      // Comparing with Has(mode) tests both directions: a row of this mode must be named, and a
      // row of another mode must not be.
      EXPECT_EQ(Names(help, spelled), row.modes.Has(mode));
      const std::string shortest =
          row.shortName != '\0' ? std::string{'-', row.shortName} : spelled;
      // The bracket ties the match to the start of an entry, so a short name cannot be found
      // inside other text.
      EXPECT_EQ(Names(usage, "[" + shortest), row.modes.Has(mode));
    }
    for (std::size_t start = 0; start < help.size();) {
      // OptionList ends each entry with a line end, so find succeeds for every line, and end -
      // start is the width without it.
      const std::size_t end = help.find('\n', start);
      EXPECT_LE(end - start, 79u) << help.substr(start, end - start);
      start = end + 1;
    }
  }
  // The first line is 70 characters long; a blank and "[--again]" would make it 80, one more than
  // allowed, so the line breaks there. The indent of 16 is "usage: mirnovet" and one blank.
  EXPECT_EQ(ModeUsage(Mode::kScreen, "usage: "),
            "usage: mirnovet [--formats LIST] [--test] [--nested DEPTH] [--db FILE]\n"
            "                [--again] [DISK...]");
  // --db and --json stand in the questions' line as fixed text, because the list after them leaves
  // out the rows that batch mode takes too.
  EXPECT_EQ(UsageOverview("Usage: "),
            "Usage: mirnovet [--formats LIST] [--test] [--nested DEPTH] [--db FILE]\n"
            "                [--again] [DISK...]\n"
            "       mirnovet --batch [OPTION...] DISK...\n"
            "       mirnovet --db FILE [--json] --find PATTERN | --dups | --disks\n"
            "                                   | --export FILE | --import FILE\n"
            "       mirnovet --help | --version");
  // arc shows its single extension because it is the default; zip, arj and zoo have fewer than two
  // and stand bare.
  EXPECT_EQ(FormatsForHelp(),
            "arc (*.ARC, the default), pak (*.PAK, *.ARK), zip, lzh (*.LZH, *.LHA), arj, zoo, "
            "sfx (*.EXE, *.COM), "
            "or all");
}

}  // namespace
}  // namespace mirnovet
