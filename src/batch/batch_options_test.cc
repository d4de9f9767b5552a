/*
 * Feeds argument lists to ParseBatchOptions and compares the values or the whole error line that
 * come back, then checks the answers to help and version and the splitting of disk lists. Accepted
 * lists are held against default options with a few fields changed, so a case states only what its
 * arguments alter. Rejected lists must give no options at all. The tests share no state and can
 * run in any order.
 */
#include "batch/batch_options.h"

#include <gtest/gtest.h>

namespace mirnovet {
namespace {

TEST(BatchOptionsTest, ReadsEachOptionInItsShortAndLongFormsAmongTheDisks) {
  struct Case {
    std::vector<std::string> arguments;
    BatchOptions expected;
  };
  // Starts from default options with the one disk a.img, so a field that the change leaves alone
  // is expected to keep its default. The parameter is auto because each lambda in the table has a
  // type of its own.
  const auto with = [](auto change) {
    BatchOptions options;
    options.disks = {"a.img"};
    change(options);
    return options;
  };
  const Case cases[] = {
      {{"a.img"}, with([](BatchOptions&) {})},
      {{"-o", "X.TXT", "a.img"}, with([](BatchOptions& o) { o.output = "X.TXT"; })},
      {{"-oX.TXT", "a.img"}, with([](BatchOptions& o) { o.output = "X.TXT"; })},
      {{"a.img", "--output=-"}, with([](BatchOptions& o) { o.output = "-"; })},
      {{"--output", "-", "a.img"}, with([](BatchOptions& o) { o.output = "-"; })},
      {{"-rq", "a.img"}, with([](BatchOptions& o) { o.recursive = o.quiet = true; })},
      {{"-qo", "C.TXT", "a.img"}, with([](BatchOptions& o) {
         // In "-qo" the q takes no value, so o may follow it in the same argument and takes the
         // next one, C.TXT, as its value.
         o.quiet = true;
         o.output = "C.TXT";
       })},
      {{"--recursive", "--quiet", "a.img"},
       with([](BatchOptions& o) { o.recursive = o.quiet = true; })},
      {{"--path", "\\UTILS", "a.img"}, with([](BatchOptions& o) { o.path = "\\UTILS"; })},
      {{"--path=\\UTILS", "a.img"}, with([](BatchOptions& o) { o.path = "\\UTILS"; })},
      {{"--disks-from", "-", "a.img"}, with([](BatchOptions& o) { o.disksFrom = {"-"}; })},
      {{"--disks-from", "l1", "a.img", "--disks-from=l2"}, with([](BatchOptions& o) {
         // A repeated --disks-from adds to the list in the order given, even with a disk between
         // the two; it does not replace the first.
         o.disksFrom = {"l1", "l2"};
       })},
      {{"--", "a.img", "-o"}, with([](BatchOptions& o) { o.disks.push_back("-o"); })},
      {{"-", "a.img"}, with([](BatchOptions& o) { o.disks.insert(o.disks.begin(), "-"); })},
  };
  for (const Case& c : cases) {
    std::string joined;
    for (const std::string& argument : c.arguments) joined += argument + " ";
    // Names the argument list in any failure below, since all cases run through the same lines.
    SCOPED_TRACE(joined);
    const BatchParse parse = ParseBatchOptions(c.arguments);
    // This has to be an ASSERT: it leaves the test before the empty optional would be dereferenced
    // on the next line.
    ASSERT_TRUE(parse.options.has_value()) << parse.error;
    const BatchOptions& got = *parse.options;
    EXPECT_EQ(got.output, c.expected.output);
    EXPECT_EQ(got.disks, c.expected.disks);
    EXPECT_EQ(got.disksFrom, c.expected.disksFrom);
    EXPECT_EQ(got.recursive, c.expected.recursive);
    EXPECT_EQ(got.path, c.expected.path);
    EXPECT_EQ(got.quiet, c.expected.quiet);
  }
}

TEST(BatchOptionsTest, AWrongOptionOrNoDiskIsAUsageError) {
  // Short options in one argument are read letter by letter, so an error names the letter at fault
  // and not the argument: "-rx" gives '-x', and "-r=1" gives '-=' because r takes no value and '='
  // is read as the next option.
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"-x", "a.img"}, "unknown option '-x'"},
      {{"-rx", "a.img"}, "unknown option '-x'"},
      {{"--paths", "\\A", "a.img"}, "unknown option '--paths'"},
      {{"a.img", "--path"}, "option '--path' needs a value"},
      {{"a.img", "-o"}, "option '-o' needs a value"},
      {{"-r=1", "a.img"}, "unknown option '-='"},
      {{"--recursive=yes", "a.img"}, "option '--recursive' takes no value"},
      {{"-o", "", "a.img"}, "the catalogue's name is empty"},
      {{"--path", "C:\\UTILS", "a.img"}, "--path C:\\UTILS: the disks are read in drive A:"},
      {{"-r", "-q"}, "no disk named"},
      {{}, "no disk named"},
  };
  for (const auto& [arguments, error] : cases) {
    SCOPED_TRACE(error);
    const BatchParse parse = ParseBatchOptions(arguments);
    EXPECT_FALSE(parse.options.has_value());
    // The whole line is compared, so the prefix and the usage in parentheses are checked along
    // with the message from the table.
    EXPECT_EQ(parse.error, "mirnovet: " + error + " (" + BatchUsage() + ")");
  }
  // --disks-from alone names disks enough; --help needs none.
  EXPECT_TRUE(ParseBatchOptions({"--disks-from", "list"}).options.has_value());
  EXPECT_TRUE(ParseBatchOptions({"--help"}).options->help);
}

TEST(BatchOptionsTest, HelpAndVersionAreAnsweredWhateverStandsBesideThem) {
  const auto answer = [](const std::vector<std::string>& arguments) {
    const BatchParse parse = ParseBatchOptions(arguments);
    // The nullopt branch converts to BatchAnswer's optional string, which lets the cases below
    // compare with plain text.
    return parse.options ? BatchAnswer(*parse.options) : std::nullopt;
  };
  // Adjacent literals are joined at compile time, so MIRNOVET_VERSION has to be a string literal.
  EXPECT_EQ(answer({"--version"}), "mirnovet " MIRNOVET_VERSION "\n");
  EXPECT_EQ(answer({"-q", "a.img", "--version"}), "mirnovet " MIRNOVET_VERSION "\n");
  // The help flag is looked at before the format list is parsed, so "rar" is never judged.
  EXPECT_EQ(answer({"--formats", "rar", "--help"}), BatchHelp());
  EXPECT_EQ(answer({"-q", "a.img"}), std::nullopt);
  EXPECT_EQ(BatchUsage(),
            "usage: mirnovet --batch [-o FILE] [--disks-from FILE] [-r] [--path DIR] [-q]\n"
            "                        [--formats LIST] [--test] [--nested DEPTH] [--db FILE]\n"
            "                        [--again] [--json] DISK...");
  // Every option of batch mode is in its help, with its value's name.
  for (const char* option : {"-o, --output FILE", "--disks-from FILE", "-r, --recursive",
                             "--path DIR", "-q, --quiet", "--formats LIST"}) {
    // The blanks on both sides make the match cover the whole entry: a longer value name after
    // "--path DIR" would not be found.
    EXPECT_NE(BatchHelp().find(std::string("  ") + option + "  "), std::string::npos) << option;
  }
}

TEST(BatchOptionsTest, ADiskListHasADiskALineWithoutItsLineEnd) {
  // "b c.img" keeps its inner blank and loses its CR, the lines "" and "\r" give nothing, and
  // "last" counts without a newline.
  EXPECT_EQ(DiskListLines("a.img\nb c.img\r\n\n\r\nlast"),
            (std::vector<std::string>{"a.img", "b c.img", "last"}));
  EXPECT_EQ(DiskListLines(""), std::vector<std::string>{});
}

}  // namespace
}  // namespace mirnovet
