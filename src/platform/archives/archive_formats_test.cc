/*
 * Follows a --formats value from the words typed to the pattern dir is given: the words are parsed
 * into a set, and the set turns its formats into one list of extensions. Other tests hold the
 * format table, the word list and the hand-written manual to one another, so a row added without
 * its words in the manual fails here. Each test builds its own sets and depends on no other.
 */
#include "platform/archives/archive_formats.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace mirnovet {
namespace {

TEST(ArchiveFormats, ParsesTheListAndGivesDirItsPatterns) {
  struct Case {
    const char* list;
    std::string pattern;
    bool everyFormat;
  };
  // ARJ's later volumes, SET.A01 to SET.A99, follow its own extension, and
  // so do a split ZIP's pieces before its last, SET.Z01 to SET.Z99.
  const std::string later = "*.A0?;*.A1?;*.A2?;*.A3?;*.A4?;*.A5?;*.A6?;*.A7?;*.A8?;*.A9?";
  const std::string pieces = "*.Z0?;*.Z1?;*.Z2?;*.Z3?;*.Z4?;*.Z5?;*.Z6?;*.Z7?;*.Z8?;*.Z9?";
  // Patterns follow the table's order, not the order typed: "zip,arc" still begins with *.ARC.
  // Repeats change nothing, since each format is one bit of the set.
  const Case cases[] = {
      {"arc", "*.ARC", false},
      {"ARC", "*.ARC", false},
      {"arc,arc", "*.ARC", false},
      {"zip", "*.ZIP;" + pieces, true},
      {"zip,arc", "*.ARC;*.ZIP;" + pieces, true},
      {"pak", "*.PAK;*.ARK", true},
      {"lzh,Zoo,arj", "*.LZH;*.LHA;*.ARJ;" + later + ";*.ZOO", true},
      {"all",
       "*.ARC;*.PAK;*.ARK;*.ZIP;" + pieces + ";*.LZH;*.LHA;*.ARJ;" + later + ";*.ZOO;*.EXE;*.COM",
       true},
      {"zip,all",
       "*.ARC;*.PAK;*.ARK;*.ZIP;" + pieces + ";*.LZH;*.LHA;*.ARJ;" + later + ";*.ZOO;*.EXE;*.COM",
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list);
    // The set starts out holding ARC, so "zip" giving no *.ARC shows that parsing replaces the set
    // rather than adding to it.
    ArchiveFormats formats;
    std::string error;
    ASSERT_TRUE(ParseArchiveFormats(c.list, formats, error)) << error;
    EXPECT_EQ(formats.DirPattern(), c.pattern);
    // Naming arc outright gives the same set as the default, so it too reads ARC archives only.
    EXPECT_EQ(formats.ReadsEveryFormat(), c.everyFormat);
  }
  EXPECT_EQ(ArchiveFormats().DirPattern(), "*.ARC");
  EXPECT_FALSE(ArchiveFormats().ReadsEveryFormat());
}

TEST(ArchiveFormats, RefusesWordsThatAreNoFormat) {
  // An empty word is refused wherever it stands: alone, first, last or between two commas. A blank
  // does not separate words, and "zips" shows that a known beginning is not enough.
  for (const char* list : {"", "rar", "zip,", ",zip", "zip,,arc", "zip rar", "zips"}) {
    SCOPED_TRACE(list);
    // Not the default set, so that a parse which reset the set before failing would show.
    ArchiveFormats formats = ArchiveFormats::Of({ArchiveFormat::kZoo});
    std::string error;
    EXPECT_FALSE(ParseArchiveFormats(list, formats, error));
    EXPECT_NE(error.find("is no format (arc, pak, zip, lzh, arj, zoo, sfx, all)"),
              std::string::npos);
    EXPECT_EQ(formats, ArchiveFormats::Of({ArchiveFormat::kZoo}));  // left as it was
  }
}

TEST(ArchiveFormats, TakesEachFormatsOtherName) {
  const struct {
    const char* list;
    const char* pattern;
  } cases[] = {
      {"lha", "*.LZH;*.LHA"},
      {"ark", "*.PAK;*.ARK"},
      {"LHA,Ark,lzh", "*.PAK;*.ARK;*.LZH;*.LHA"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.list);
    ArchiveFormats formats;
    std::string error;
    ASSERT_TRUE(ParseArchiveFormats(c.list, formats, error)) << error;
    EXPECT_EQ(formats.DirPattern(), c.pattern);
  }
}

TEST(ArchiveFormats, AllHoldsEveryRowOfTheTable) {
  for (const ArchiveFormatRow& row : ArchiveFormatTable()) {
    SCOPED_TRACE(row.name);
    EXPECT_TRUE(ArchiveFormats::All().Has(row.format));
    // Compares addresses: the lookup must give the table's own row, which ties the rows' order to
    // the enumerators.
    EXPECT_EQ(&FormatRow(row.format), &row);
    const std::string pattern = ArchiveFormats::Of({row.format}).DirPattern();
    // The 2 is the length of "*.", so for ARC the first five characters are compared.
    EXPECT_EQ(pattern.substr(0, 2 + row.extensions[0].size()),
              "*." + std::string(row.extensions[0]));
  }
  EXPECT_EQ(ArchiveFormatWordList(), "arc, pak, zip, lzh, arj, zoo, sfx, all");
}

// The manual is written by hand: it must name every word --formats takes.
TEST(ArchiveFormats, TheManualNamesEveryWordOfTheTable) {
  std::ifstream in(std::string(MIRNOVET_SOURCE_DIR) + "/doc/mirnovet.1");
  ASSERT_TRUE(in);
  std::stringstream manual;
  manual << in.rdbuf();
  const std::string text = manual.str();
  std::vector<std::string_view> words = ArchiveFormatWords();
  for (const ArchiveFormatRow& row : ArchiveFormatTable()) {
    if (!row.words[1].empty()) words.push_back(row.words[1]);
  }
  for (std::string_view word : words) {
    SCOPED_TRACE(word);
    const std::string w(word);
    // The word must stand in bold in one of three ways: alone on a .B line, first on a .BR line,
    // or inline. The marks around it keep "arc" from being found inside "archive".
    EXPECT_TRUE(text.find("\n.B " + w + "\n") != std::string::npos ||
                text.find("\n.BR " + w + " ") != std::string::npos ||
                text.find("\\fB" + w + "\\fR") != std::string::npos);
  }
}

TEST(ArchiveFormats, OtherVolumesNameTheExtensionTheSetIsReadFrom) {
  EXPECT_EQ(HeadVolumeExtension("A01"), "ARJ");
  EXPECT_EQ(HeadVolumeExtension("a99"), "ARJ");
  EXPECT_EQ(HeadVolumeExtension("Z01"), "ZIP");
  EXPECT_EQ(HeadVolumeExtension("z42"), "ZIP");
  // Numbers start at 01 and take two digits, so A00 and A1 name no volume; ARJ and ZIP are the
  // heads themselves.
  for (std::string_view other : {"A00", "ARJ", "A1", "A0X", "B01", "Z00", "ZOO", "ZIP", ""}) {
    EXPECT_EQ(HeadVolumeExtension(other), "") << other;
  }
}

}  // namespace
}  // namespace mirnovet
