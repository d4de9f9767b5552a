/*
 * Checks the catalogue line in both directions: fields are formatted into text, the text is parsed
 * back, and the byte count is held against the formatted length. The first tests feed entry lines
 * through the listing parsers, so they also pin how parsed columns land in the line; the later
 * ones build records by hand to reach empty fields and stray commas. The last test covers the
 * check on a line's incomplete beginning.
 */
#include "catalogue/catalogue_line.h"

#include <gtest/gtest.h>

#include <string>

#include "catalogue/listing_parser.h"

namespace mirnovet {
namespace {

// A "pkarc v" entry line of 68 characters.
constexpr std::string_view kEntryLine =
    "LIST.COM         1234  Crunched      987     20%  02-15-88  09:30:12";

TEST(CatalogueLineTest, WorkedExampleGivesTheCatalogueLineByteForByte) {
  // The expected fields depend on column positions, so a sample of another length stops the test
  // here.
  ASSERT_EQ(kEntryLine.size(), 68u);
  const std::string label = ParseVolumeLine(" Volume in drive A is UTILS 2    ");
  const ArchiveLine archive = ParseArchiveLine("TOOLS    ARC     12345   2-15-88   9:30a");
  const ArchiveEntry entry = ParseEntryLine(kEntryLine);
  EXPECT_EQ(label, "UTILS 2");
  EXPECT_EQ(archive.name, "TOOLS");
  EXPECT_EQ(archive.extension, "ARC");

  const std::string line =
      FormatCatalogRecord({entry.fileName, archive.name, label, entry.columns13to21,
                           entry.columns34to40, entry.columns44to47, entry.date, entry.time});
  EXPECT_EQ(line, "LIST.COM    , TOOLS, UTILS 2,      1234,     987,   20, 02-15-88, 09:30:12");
  // The fields take 12+5+7+9+7+4+8+8 = 60 characters and the seven separators 14.
  EXPECT_EQ(line.size(), 74u);
}

// Formats the record of `entryLine` in archive TOOLS on volume "UTILS 2".
std::string CatalogueLineOf(std::string_view entryLine) {
  // The entry is held in a local because the record has views, which need their text alive until
  // the line is formatted.
  const ArchiveEntry e = ParseEntryLine(entryLine);
  return FormatCatalogRecord({e.fileName, "TOOLS", "UTILS 2", e.columns13to21, e.columns34to40,
                              e.columns44to47, e.date, e.time});
}

TEST(CatalogueLineTest, ShortEntryLinesGiveShortFieldsButAllSeparators) {
  // 50 characters: everything up to the "%  " after the savings.
  EXPECT_EQ(CatalogueLineOf(kEntryLine.substr(0, 50)),
            "LIST.COM    , TOOLS, UTILS 2,      1234,     987,   20, , ");
  // 55 characters: the date is cut, the time is empty.
  EXPECT_EQ(CatalogueLineOf(kEntryLine.substr(0, 55)),
            "LIST.COM    , TOOLS, UTILS 2,      1234,     987,   20, 02-15, ");
  // Shorter than the file name's columns.
  EXPECT_EQ(CatalogueLineOf("LIST.C"), "LIST.C, TOOLS, UTILS 2, , , , , ");
  EXPECT_EQ(CatalogueLineOf(""), ", TOOLS, UTILS 2, , , , , ");
}

TEST(CatalogueLineTest, RecordFieldsAreWrittenUnchanged) {
  // Eight empty fields leave the seven separators, 14 characters.
  EXPECT_EQ(FormatCatalogRecord({}), ", , , , , , , ");
  EXPECT_EQ(FormatCatalogRecord({"A,B", "", " X ", "1", "", "3", "d", "t"}),
            "A,B, ,  X , 1, , 3, d, t");
}

TEST(CatalogueLineTest, LineBytesCountSeparatorsAndTheLineEnd) {
  const CatalogRecord record = {"LIST.COM    ", "TOOLS", "UTILS 2",  "     1234",
                                "    987",      "  20",  "02-15-88", "09:30:12"};
  EXPECT_EQ(CatalogueLineBytes(record), FormatCatalogRecord(record).size() + 2);
  // Seven separators of two bytes and the two of CR LF make 16.
  EXPECT_EQ(CatalogueLineBytes({}), 16u);
}

TEST(CatalogueLineTest, ALineReadsBackIntoTheFieldsItWasMadeOf) {
  const CatalogRecord records[] = {
      {"LIST.COM    ", "TOOLS", "UTILS 2", "     1234", "    987", "  20", "02-15-88", "09:30:12"},
      {"A,B", "", " X ", "1", "", "3", "d", "t"},
      {"LIST.C", "TOOLS", " no label", "", "", "", "", ""},
      {},
  };
  for (const CatalogRecord& record : records) {
    // The line must outlive `back`, whose fields are views into it.
    const std::string line = FormatCatalogRecord(record);
    const std::optional<CatalogRecord> back = ParseCatalogueLine(line);
    ASSERT_TRUE(back.has_value()) << line;
    // Formatting again also covers the fields not compared one by one below, such as the date.
    EXPECT_EQ(FormatCatalogRecord(*back), line);
    EXPECT_EQ(back->fileName, record.fileName) << line;
    EXPECT_EQ(back->archiveName, record.archiveName) << line;
    EXPECT_EQ(back->volumeLabel, record.volumeLabel) << line;
    EXPECT_EQ(back->columns13to21, record.columns13to21) << line;
    EXPECT_EQ(back->time, record.time) << line;
  }
}

TEST(CatalogueLineTest, ALineOfOtherThanEightFieldsDoesNotReadBack) {
  // In order: no separator at all; six separators, so the seventh cut fails; nine fields, which
  // leave "A, B" as the file name; and plain text.
  const std::string_view lines[] = {
      "",
      "LIST.COM    , TOOLS, UTILS 2,      1234,     987,   20, 02-15-88",
      "A, B, TOOLS, UTILS 2,      1234,     987,   20, 02-15-88, 09:30:12",
      "a typed note",
  };
  for (const std::string_view line : lines) {
    EXPECT_FALSE(ParseCatalogueLine(line).has_value()) << '"' << line << '"';
  }
}

// What a killed write may have left: the first bytes of a line of ours.
TEST(CatalogueLineTest, APieceCouldBeginALineOnlyWithItsNameColumnsAndSeparator) {
  // Pieces of up to 12 characters pass unless they hold a control character. In "a note typed by
  // hand" the first 12 are "a note typed", and the " b" after them is not the separator.
  const struct {
    std::string_view piece;
    bool could;
  } cases[] = {
      {"", true},
      {"LIST.C", true},
      {"LIST.COM    ", true},
      {"LIST.COM    ,", true},
      {"LIST.COM    , TOO", true},
      {"LIST.COM    ;", false},
      {"a note typed by hand", false},
      {"LIST\tCOM", false},
      {"LIST\x01.COM", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CouldBeginCatalogueLine(c.piece), c.could) << '"' << c.piece << '"';
  }
}

}  // namespace
}  // namespace mirnovet
