/*
 * Pins down the column rules of the listing parser by feeding it literal lines and comparing the
 * text that comes back. Columns count from 1, and many cases sit on a boundary, such as a line
 * that ends early or a field shifted by one blank. The helpers that cut and trim text are tested
 * first, then the functions that read whole lines. The tests share only constant data, so they can
 * run in any order.
 */
#include "catalogue/listing_parser.h"

#include <gtest/gtest.h>

#include <string>

namespace mirnovet {
namespace {

// A "pkarc v" entry line with the CRC after its 68 characters.
constexpr std::string_view kEntryLineWithCrc =
    "LIST.COM         1234  Crunched      987     20%  02-15-88  09:30:12  1A2B";

// A range running past the end is cut short: columns 5 to 7 of "abcdef" give "ef". A start beyond
// the end gives empty text.
TEST(ListingParserTest, ColumnTextTakesWhatTheLineHasAndPadsNothing) {
  struct Case {
    std::string_view line;
    std::size_t first, count;
    std::string_view expected;
  };
  const Case cases[] = {
      {"abcdef", 1, 3, "abc"}, {"abcdef", 5, 3, "ef"}, {"abcdef", 6, 1, "f"},  {"abc", 4, 2, ""},
      {"abc", 30, 2, ""},      {"", 1, 5, ""},         {" a  ", 1, 4, " a  "},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ColumnText(c.line, c.first, c.count), c.expected)
        << '"' << c.line << "\" from " << c.first << " count " << c.count;
  }
}

// A tab or carriage return at the end stops the trimming, so "a \r" keeps even its space.
TEST(ListingParserTest, TrimTrailingBlanksRemovesOnlyTrailingSpaces) {
  EXPECT_EQ(TrimTrailingBlanks("  a b  "), "  a b");
  EXPECT_EQ(TrimTrailingBlanks("a\t"), "a\t");
  EXPECT_EQ(TrimTrailingBlanks("a \r"), "a \r");
  EXPECT_EQ(TrimTrailingBlanks("   "), "");
  EXPECT_EQ(TrimTrailingBlanks(""), "");
}

TEST(ListingParserTest, VolumeLabelIsColumns23To33WithoutTrailingBlanks) {
  EXPECT_EQ(ParseVolumeLine(" Volume in drive A is "), "");  // 22 characters
  EXPECT_EQ(ParseVolumeLine(""), "");
  EXPECT_EQ(ParseVolumeLine(" Volume in drive A is X"), "X");
  EXPECT_EQ(ParseVolumeLine(" Volume in drive A is A  B"), "A  B");
  // XYZ would stand in columns 34 to 36, past the 11 the label may fill.
  EXPECT_EQ(ParseVolumeLine(" Volume in drive A is ELEVENCHARSXYZ"), "ELEVENCHARS");
  // Without a label the columns hold the rest of the sentence, leading blank and all.
  EXPECT_EQ(ParseVolumeLine(" Volume in drive A has no label"), " no label");
}

// After eight blanks, a one-digit count and a blank, F stands in column 11. One blank more or
// fewer moves it to 12 or 10, and the line is refused.
TEST(ListingParserTest, SummaryLineNeedsFileSExactlyAtColumns11To17) {
  struct Case {
    std::string_view line;
    bool summary;
  };
  const Case cases[] = {
      {"        1 File(s)  362496 bytes free", true},
      {"        1 File(s)", true},
      {"        1 file(s)  362496 bytes free", false},
      {"         1 File(s)  362496 bytes free", false},
      {"       1 File(s)  362496 bytes free", false},
      {"        1 File(", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsSummaryLine(c.line), c.summary) << '"' << c.line << '"';
}

// The name is columns 1 to 8, the extension 10 to 12. In the last case column 10 is blank, and as
// only trailing blanks go, the extension is " fi".
TEST(ListingParserTest, ArchiveLineGivesTrimmedNameAndExtension) {
  struct Case {
    std::string_view line;
    std::string_view name, extension;
  };
  const Case cases[] = {
      {"TOOLS    ARC     12345   2-15-88   9:30a", "TOOLS", "ARC"},
      {"ABCDEFGH ARC     12345   2-15-88   9:30a", "ABCDEFGH", "ARC"},
      {"ABCDEFGHXARCDEF", "ABCDEFGH", "ARC"},  // column 9 and columns 13 on are not taken
      {"A B      A  ", "A B", "A"},
      {"TOOLS", "TOOLS", ""},
      {"", "", ""},
      // Not a summary line (lower case), so it names an archive.
      {"        1 file(s)  362496 bytes free", "", " fi"},
  };
  for (const Case& c : cases) {
    const ArchiveLine archive = ParseArchiveLine(c.line);
    EXPECT_EQ(archive.name, c.name) << '"' << c.line << '"';
    EXPECT_EQ(archive.extension, c.extension) << '"' << c.line << '"';
  }
}

// The whole extension must be ARC, in capitals or small letters, to be dropped; AR and ARK stay.
// An empty one adds no dot.
TEST(ListingParserTest, TheArchiveFieldKeepsTheExtensionOfAllButArc) {
  const struct {
    std::string name, extension, field;
  } cases[] = {
      {"TOOLS", "ARC", "TOOLS"},     {"TOOLS", "arc", "TOOLS"},
      {"TOOLS", "ZIP", "TOOLS.ZIP"}, {"TOOLS", "PAK", "TOOLS.PAK"},
      {"TOOLS", "ARK", "TOOLS.ARK"}, {"LONGNAME", "LZH", "LONGNAME.LZH"},
      {"TOOLS", "AR", "TOOLS.AR"},   {"README", "", "README"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CatalogueArchiveName({c.name, c.extension}), c.field) << c.name << "." << c.extension;
  }
}

// A start needs eight hyphens and an end four, so a start line passes the end test too.
TEST(ListingParserTest, MarkerTestsCompareLeadingHyphensExactly) {
  struct Case {
    std::string_view line;
    bool start, end;
  };
  const Case cases[] = {
      {"-------", false, true}, {"--------", true, true},   {"------------  --------", true, true},
      {"----", false, true},    {"----x", false, true},     {"---", false, false},
      {" ----", false, false},  {"========", false, false}, {"", false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsEntryListStart(c.line), c.start) << '"' << c.line << '"';
    EXPECT_EQ(IsEntryListEnd(c.line), c.end) << '"' << c.line << '"';
  }
}

// Crunched (columns 24 to 31), the percent sign (48) and the CRC (from 71) fall outside the fields
// checked here.
TEST(ListingParserTest, EntryLineFieldsAreUntrimmedAndTheRestIsIgnored) {
  const ArchiveEntry entry = ParseEntryLine(kEntryLineWithCrc);
  EXPECT_EQ(entry.fileName, "LIST.COM    ");
  EXPECT_EQ(entry.columns13to21, "     1234");
  EXPECT_EQ(entry.columns34to40, "    987");
  EXPECT_EQ(entry.columns44to47, "  20");
  EXPECT_EQ(entry.date, "02-15-88");
  EXPECT_EQ(entry.time, "09:30:12");
}

}  // namespace
}  // namespace mirnovet
