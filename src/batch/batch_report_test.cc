#include "batch/batch_report.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <optional>
#include <vector>

namespace mirnovet {
namespace {

using Sizes = std::vector<std::optional<std::uint64_t>>;

TEST(BatchReportTest, TheProgressLineSaysWhereTheRunIsAndWhatIsLeft) {
  BatchTotals totals;
  totals.archives = 1;
  totals.lines = 20;
  EXPECT_EQ(
      BatchReport::ProgressText(1, 10, "DISK1.IMG", totals, 0.1, SecondsLeft(Sizes(10), 0, 0, 0.1)),
      "disk 1 of 10 DISK1.IMG: 1 archive, 20 lines");
  totals.archives = 300;
  // Four disks of no known size done in 60 s: the six left take 90 s more.
  EXPECT_EQ(
      BatchReport::ProgressText(5, 10, "HD.IMG 2/3", totals, 60, SecondsLeft(Sizes(10), 4, 0, 60)),
      "disk 5 of 10 HD.IMG 2/3: 300 archives, 20 lines, 5 archives/s, 1:30 left");
  EXPECT_EQ(BatchReport::ProgressText(2, 2, "B", totals, 7200, SecondsLeft(Sizes(2), 1, 0, 7200)),
            "disk 2 of 2 B: 300 archives, 20 lines, 0 archives/s, 2:00:00 left");
}

// The time left goes by the bytes still to read: a run that ends on large
// disks after many small ones has most of its time still before it.
TEST(BatchReportTest, TheTimeLeftIsWeightedByTheBytesStillToRead) {
  constexpr std::uint64_t kFloppy = 1'000;
  constexpr std::uint64_t kBig = 1'000'000;
  Sizes endingOnBigOnes(10, kFloppy);
  endingOnBigOnes.insert(endingOnBigOnes.end(), 3, kBig);
  struct Case {
    const char* what;
    Sizes sizes;
    std::size_t current;
    std::uint64_t read;
    double seconds;
    std::optional<double> left;
  };
  const Case cases[] = {
      {"nothing read yet", Sizes(3, 100), 0, 0, 5, std::nullopt},
      {"half of one disk of two", Sizes(2, 100), 0, 50, 10, 30},
      {"the floppies done, the big ones ahead", endingOnBigOnes, 10, 0, 10, 3'000},
      {"halfway through the big ones", endingOnBigOnes, 11, kBig / 2, 10,
       10.0 * 1'500'000 / 1'510'000},
      // A disk read past its size is done, no more.
      {"past its size", Sizes(2, 100), 0, 500, 10, 10},
      // A disk of no known size weighs as the mean of the others, and its
      // part read counts once it is done.
      {"an unknown size among known", Sizes{100, std::nullopt, 300}, 1, 77, 10, 50},
      {"no size known", Sizes(4), 2, 77, 10, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::optional<double> left = SecondsLeft(c.sizes, c.current, c.read, c.seconds);
    ASSERT_EQ(left.has_value(), c.left.has_value());
    if (left) {
      EXPECT_NEAR(*left, *c.left, 1e-6);
    }
  }
}

// A terminal's width holds the whole line: the disk's name gives way, from
// its front, then the rate, before any other figure does.
TEST(BatchReportTest, ALongNameGivesWayToTheFigures) {
  BatchTotals totals;
  totals.archives = 1389;
  totals.lines = 1389;
  const std::string title = "collection-\xC3\xA9t\xC3\xA9-disk1415.img.gz";
  struct Case {
    std::size_t columns;
    std::string text;
  };
  const std::string rate = ", 2 archives/s";
  const std::string figures = ": 1389 archives, 1389 lines" + rate + ", 22:25 left";
  const Case cases[] = {
      {120, "disk 464 of 1501 " + title + figures},
      {86, "disk 464 of 1501 ...sk1415.img.gz" + figures},
      // The rate goes before the name is cut shorter; "...": the rest of a
      // character cut in two is left out too.
      {79, "disk 464 of 1501 ...t\xC3\xA9-disk1415.img.gz: 1389 archives, 1389 lines, 22:25 left"},
      {58, "disk 464 of 1501 : 1389 archives, 1389 lines, 22:25 left"},
      {20, "disk 464 of 1501 : 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.columns);
    const std::string text = BatchReport::ProgressText(
        464, 1501, title, totals, 600, SecondsLeft(Sizes(1501), 463, 0, 600), c.columns);
    EXPECT_EQ(text, c.text);
    EXPECT_LE(text.size(), c.columns);
  }
}

TEST(BatchReportTest, TheSummarySaysWhatCouldNotBeRead) {
  BatchTotals totals{3, 12, 240, 0, 0, 0};
  EXPECT_EQ(BatchReport::SummaryText(totals),
            "mirnovet: 3 disks, 12 archives, 240 lines; everything read");
  totals = {1, 1, 1, 2, 1, 3};
  EXPECT_EQ(BatchReport::SummaryText(totals),
            "mirnovet: 1 disk, 1 archive, 1 line; not read: 2 disks or directories, 1 archive, "
            "3 damaged archives");
  // Writing stopped: what landed is counted, and where it stopped named.
  totals = {2, 4, 105, 0, 0, 0};
  EXPECT_EQ(BatchReport::SummaryText(totals, "d2.img: \\BIG.ARC"),
            "mirnovet: 2 disks, 4 archives, 105 lines; not written from d2.img: \\BIG.ARC on");
  totals = {2, 4, 105, 0, 0, 1};
  EXPECT_EQ(BatchReport::SummaryText(totals, "d2.img: \\BIG.ARC"),
            "mirnovet: 2 disks, 4 archives, 105 lines; not written from d2.img: \\BIG.ARC on; "
            "not read: 1 damaged archive");
  totals = {2, 5, 100, 1, 0, 0};
  EXPECT_EQ(BatchReport::SummaryText(totals, "d2.img: \\BIG.ARC"),
            "mirnovet: 2 disks, 5 archives, 100 lines; not written from d2.img: \\BIG.ARC on; "
            "not read: 1 disk or directory");
}

// On a terminal the progress line is drawn over itself, and cleared for a
// problem line and for the summary.
TEST(BatchReportTest, AProblemTakesTheProgressLinesPlace) {
  char* text = nullptr;
  std::size_t size = 0;
  std::FILE* error = ::open_memstream(&text, &size);
  ASSERT_NE(error, nullptr);
  {
    BatchReport report(error, true, true, 2);
    report.StartDisk(1, "ONE");
    report.Progress({1, 0, 0, 0, 0, 0});
    report.Progress({1, 1, 5, 0, 0, 0});  // within a tenth of a second: not drawn
    report.Problem("one.img", "\\X.ARC", "damaged at byte 3: why");
    report.Summary({2, 1, 5, 0, 0, 1});
  }
  std::fclose(error);
  EXPECT_EQ(std::string(text, size),
            "\rdisk 1 of 2 ONE: 0 archives, 0 lines\033[K\r\033[K"
            "mirnovet: one.img: \\X.ARC: damaged at byte 3: why\n"
            "mirnovet: 2 disks, 1 archive, 5 lines; not read: 1 damaged archive\n");
  std::free(text);
}

}  // namespace
}  // namespace mirnovet
