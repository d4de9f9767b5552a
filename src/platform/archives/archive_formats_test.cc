/*
 * Pins down how a comma-separated list becomes an ArchiveFormats value, what DirPattern and
 * ReadsEveryFormat then answer, and which lists are refused.
 */
#include "platform/archives/archive_formats.h"

#include <gtest/gtest.h>

namespace mirnovet {
namespace {

TEST(ArchiveFormats, ParsesTheListAndGivesDirItsPatterns) {
  // The patterns come in one fixed order whatever the list's order: "zip,arc" still gives
  // "*.ARC;*.ZIP". A repeated word adds nothing, and "pak" and "lzh" bring two patterns each.
  struct Case {
    const char* list;
    const char* pattern;
    // False just for the rows that name arc alone; "zip" by itself already expects true.
    bool everyFormat;
  };
  const Case cases[] = {
      {"arc", "*.ARC", false},
      {"ARC", "*.ARC", false},
      {"arc,arc", "*.ARC", false},
      {"zip", "*.ZIP", true},
      {"zip,arc", "*.ARC;*.ZIP", true},
      {"pak", "*.PAK;*.ARK", true},
      {"lzh,Zoo,arj", "*.LZH;*.LHA;*.ARJ;*.ZOO", true},
      {"all", "*.ARC;*.PAK;*.ARK;*.ZIP;*.LZH;*.LHA;*.ARJ;*.ZOO", true},
      {"zip,all", "*.ARC;*.PAK;*.ARK;*.ZIP;*.LZH;*.LHA;*.ARJ;*.ZOO", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list);
    ArchiveFormats formats;
    std::string error;
    ASSERT_TRUE(ParseArchiveFormats(c.list, formats, error)) << error;
    EXPECT_EQ(formats.DirPattern(), c.pattern);
    EXPECT_EQ(formats.ReadsEveryFormat(), c.everyFormat);
  }
  EXPECT_EQ(ArchiveFormats().DirPattern(), "*.ARC");
  EXPECT_FALSE(ArchiveFormats().ReadsEveryFormat());
}

TEST(ArchiveFormats, RefusesWordsThatAreNoFormat) {
  for (const char* list : {"", "rar", "zip,", ",zip", "zip,,arc", "zip rar", "zips"}) {
    SCOPED_TRACE(list);
    // Starts from a set other than the default, so a parse that cleared or half filled it before
    // failing on "zip," would show in the last check.
    ArchiveFormats formats = ArchiveFormats::Of({ArchiveFormat::kZoo});
    std::string error;
    EXPECT_FALSE(ParseArchiveFormats(list, formats, error));
    EXPECT_NE(error.find("is no format (arc, pak, zip, lzh, arj, zoo, all)"), std::string::npos);
    EXPECT_EQ(formats, ArchiveFormats::Of({ArchiveFormat::kZoo}));  // left as it was
  }
}

}  // namespace
}  // namespace mirnovet
