#include "batch/batch_report.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace mirnovet {
namespace {

TEST(BatchReportTest, TheProgressLineSaysWhereTheRunIsAndWhatIsLeft) {
  BatchTotals totals;
  totals.archives = 1;
  totals.lines = 20;
  EXPECT_EQ(BatchReport::ProgressText(1, 10, "DISK1.IMG", totals, 0.1),
            "disk 1 of 10 DISK1.IMG: 1 archive, 20 lines");
  totals.archives = 300;
  // Four disks done in 60 s: the six left take 90 s more.
  EXPECT_EQ(BatchReport::ProgressText(5, 10, "HD.IMG 2/3", totals, 60),
            "disk 5 of 10 HD.IMG 2/3: 300 archives, 20 lines, 5 archives/s, 1:30 left");
  EXPECT_EQ(BatchReport::ProgressText(2, 2, "B", totals, 7200),
            "disk 2 of 2 B: 300 archives, 20 lines, 0 archives/s, 2:00:00 left");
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
    const std::string text = BatchReport::ProgressText(464, 1501, title, totals, 600, c.columns);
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
  // What the catalogue could not take is not counted as there.
  totals = {2, 5, 100, 0, 0, 0, 3};
  EXPECT_EQ(BatchReport::SummaryText(totals),
            "mirnovet: 2 disks, 5 archives, 100 lines; not written: 3 archives");
  totals = {2, 5, 100, 1, 0, 0, 3};
  EXPECT_EQ(BatchReport::SummaryText(totals),
            "mirnovet: 2 disks, 5 archives, 100 lines; not written: 3 archives; not read: 1 disk "
            "or directory");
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
