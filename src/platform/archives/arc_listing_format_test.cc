/*
 * Checks the listing's text against tables of literal results: numbers squeezed into narrow
 * fields, the savings percentage, and names in whole member lines. Each table row runs through the
 * formatter on its own, and a failure reports the row's input. Only the name test goes through
 * ArchiveMember and AppendMemberLine; the others call the number functions directly.
 */
#include "platform/archives/arc_listing_format.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>

namespace mirnovet {
namespace {

TEST(ArcListingFormat, NumbersTooWideForTheirColumnsGoToUnitsOf1024) {
  // Sign and suffix take room from the digits: -102400 in 4 columns is 100k, too wide for the two
  // digits left, so it goes on to M, where 0 is raised to 1.
  const struct {
    std::size_t width;
    std::int64_t value;
    const char* shown;
  } cases[] = {
      {9, 999'999'999, "999999999"},
      {9, 1'000'000'000, "  976562k"},
      {7, 9'999'999, "9999999"},
      {7, 10'000'000, "  9765k"},
      {7, 4'294'967'295, "  4095M"},
      {4, 100, " 100"},
      {4, -999, "-999"},
      {4, -1000, " -1k"},
      {4, -1023, " -1k"},
      {4, -1024, " -1k"},
      {4, -2047, " -1k"},
      {4, -2048, " -2k"},
      {4, -101375, "-98k"},
      {4, -102399, "-99k"},
      {4, -102400, " -1M"},
      {4, -1048575, " -1M"},
      {4, -1048576, " -1M"},
      {4, -104857600, " -1G"},
      {3, -100, "-1k"},
      {4, -9'999'999'900, " -9G"},
      {4, std::numeric_limits<std::int64_t>::min(), " -8E"},
  };
  for (const auto& c : cases) {
    // Prefilled with '#', so a column the formatter leaves unwritten fails the comparison.
    std::string field(c.width, '#');
    FormatSigned(field, c.value);
    EXPECT_EQ(field, c.shown) << c.value;
  }
  std::string field(7, '#');
  FormatCount(field, std::numeric_limits<std::uint64_t>::max());
  EXPECT_EQ(field, " 16383P");
}

TEST(ArcListingFormat, SavingsAreHundredLessTheFlooredRatio) {
  // 591 of 2311 is 25.57 percent, floored to 25, hence 75.
  const struct {
    std::uint64_t compressed, original;
    std::int64_t savings;
  } cases[] = {
      {0, 0, 0}, {5, 0, 0}, {591, 2311, 75}, {2, 3, 34}, {0, 10, 100}, {5, 5, 0}, {50, 1, -4900},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SavingsPercent(c.compressed, c.original), c.savings)
        << c.compressed << " of " << c.original;
  }
}

// No stored name may end or break the listing: control characters show as
// '?', and so does the first of the hyphens that would make an end marker.
TEST(ArcListingFormat, NoNameBreaksOrEndsTheListing) {
  const struct {
    std::string_view stored;
    std::string_view shown;
  } cases[] = {
      {"----", "?---        "},    {"--------.TXT", "?-------.TXT"}, {"----A", "?---A       "},
      {"---.TXT", "---.TXT     "}, {"A----", "A----       "},        {"\r\nX", "??X         "},
      {"", "            "},
  };
  for (const auto& c : cases) {
    ArchiveMember member;
    member.method = 2;
    member.methodName = "Stored";
    member.nameLength = static_cast<std::uint8_t>(c.stored.size());
    // The copy is unbounded, so a stored name here must fit the 12 characters of `name`.
    std::copy(c.stored.begin(), c.stored.end(), member.name);
    std::string line;
    AppendMemberLine(member, line);
    SCOPED_TRACE(c.stored);
    EXPECT_EQ(line.substr(0, 12), c.shown);
    // The 2 is the CR LF; the default CRC-16 width keeps the line at 74.
    EXPECT_EQ(line.size(), kMemberLineLength + 2);
  }
}

}  // namespace
}  // namespace mirnovet
