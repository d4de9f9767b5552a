/*
 * Runs a real DiskWalk over a temporary host directory mapped as drive A: and checks what
 * DiskFindings makes of its callbacks. Records and archive ends go into a sink that keeps them as
 * text, counts go into the shared totals, and the report writes its problem and progress lines to
 * a temporary stream that is read back. The wording of walk problems is also checked directly,
 * without a disk.
 */
#include "batch/disk_findings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "catalogue/memory_listings.h"
#include "support/arc_bytes.h"
#include "support/temp_tree.h"

namespace mirnovet {
namespace {

// Keeps the lines, and fails to end the archive it is told to.
class KeptLines final : public CatalogueSink {
 public:
  void AppendRecord(const CatalogRecord& record) override {
    lines.push_back(FormatCatalogRecord(record));
  }
  bool EndArchive() override {
    // The mark goes in even when this call then fails, so an archive without records still shows
    // in the lines.
    lines.push_back("--");
    // Counted before it is compared: 1 fails the first archive, and the default 0 never matches,
    // so nothing fails.
    return ++archives != failAtArchive;
  }
  bool EndDisk() override { return true; }
  const std::string& Failure() const override { return failure; }

  std::vector<std::string> lines;
  int archives = 0;
  int failAtArchive = 0;
  std::string failure = "No space left on device";
};

std::string ReadBack(std::FILE* file) {
  // C asks for a repositioning between writing a stream and reading it; this also takes the
  // reading back to the first line reported.
  std::rewind(file);
  std::string text;
  // Held as an int so that a byte of 0xFF is not taken for EOF.
  for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file))
    text.push_back(static_cast<char>(c));
  return text;
}

// Each test gets a fresh fixture, so totals start at zero. The leading :: is needed, since plain
// testing here means mirnovet's own helpers.
class DiskFindingsTest : public ::testing::Test {
 protected:
  DiskFindingsTest() {
    testing::Bytes good;
    testing::Append(good, testing::Member("READ.ME", 3));
    testing::Append(good, testing::EndMarker());
    tree.WriteFile("disk/GOOD.ARC", std::string(good.begin(), good.end()));
    // Ten bytes off the end reach past the end marker into the only header, so the damage is at
    // byte 0 and no record comes of it.
    const testing::Bytes cut = testing::Cut(good, good.size() - 10);
    tree.WriteFile("disk/CUT.ARC", std::string(cut.begin(), cut.end()));
    ::mkfifo(tree.At("disk/PIPE.ARC").c_str(), 0600);
    drives.Map('A', tree.At("disk"));
    drives.SetLabel('A', "BATCH");
  }
  ~DiskFindingsTest() override { std::fclose(error); }

  // The walk of `start` into `sink`: the problem lines it gave.
  std::string Walk(const std::string& start, KeptLines& sink, WalkOn expected = WalkOn::kGoOn) {
    BatchReport report(error, false, false, 1);
    DiskFindings findings(sink, totals, report, "disk.img");
    MemoryListings listings(drives, ArchiveFormats());
    EXPECT_EQ(DiskWalk(drives, listings, findings).Walk(start, Recursion::kStartOnly), expected);
    // Names what a stopped walk left unreported. Problems already named were cleared then, so none
    // appears twice.
    findings.ReportProblems();
    // Kept in the fixture because findings ends with this call.
    notRead = findings.DirectoryNotRead();
    return ReadBack(error);
  }

  const testing::TempTree tree;
  Drives drives;
  std::FILE* error = std::tmpfile();
  BatchTotals totals;
  bool notRead = false;
};

TEST_F(DiskFindingsTest, NamesEachArchiveThatWasNotReadWholeAndCountsIt) {
  KeptLines sink;
  EXPECT_EQ(Walk("A:", sink),
            "mirnovet: disk.img: \\CUT.ARC: damaged at byte 0: header cut short by the end of "
            "the file\n"
            "mirnovet: disk.img: \\PIPE.ARC: it is a FIFO, not an archive\n");
  EXPECT_EQ(sink.lines, (std::vector<std::string>{
                            "--",  // CUT.ARC: its one header is cut short
                            "READ.ME     , GOOD, BATCH,         6,       3,   50, 03-05-91, "
                            "14:07:22",
                            "--",
                            "--",
                        }));
  // The FIFO counts as an archive too: not read, while CUT.ARC counts as damaged.
  EXPECT_EQ(totals.archives, 3u);
  EXPECT_EQ(totals.lines, 1u);
  EXPECT_EQ(totals.archivesNotRead, 1u);
  EXPECT_EQ(totals.archivesDamaged, 1u);
  // Only trouble with a directory sets this; unreadable archives do not.
  EXPECT_FALSE(notRead);
}

TEST_F(DiskFindingsTest, ADirectoryThatIsNotThereIsNamedAndTheDiskNotRead) {
  KeptLines sink;
  EXPECT_EQ(Walk("A:\\NOPE", sink), "mirnovet: disk.img: \\NOPE: no such directory\n");
  EXPECT_TRUE(sink.lines.empty());
  EXPECT_TRUE(notRead);
}

// The archives before the failed write are named still; none after it is
// listed.
TEST_F(DiskFindingsTest, ACatalogueThatFailsStopsTheWalkAfterNamingWhatWasFound) {
  KeptLines sink;
  // CUT.ARC comes first. Its problem is stored before the sink is asked to end it, so it is still
  // named although the walk stops there.
  sink.failAtArchive = 1;
  EXPECT_EQ(Walk("A:", sink, WalkOn::kStop),
            "mirnovet: disk.img: \\CUT.ARC: damaged at byte 0: header cut short by the end of "
            "the file\n");
  EXPECT_EQ(totals.archives, 1u);
}

TEST(DescribeWalkProblemTest, PutsEachFaultInTheWordsOfAProblemLine) {
  const struct {
    WalkProblem problem;
    std::string words;
  } cases[] = {
      {{WalkFault::kNoSuchDirectory}, "no such directory"},
      {{WalkFault::kDirectoryUnreadable, "Permission denied"}, "Permission denied"},
      {{WalkFault::kDirectoryDamaged, "directory's cluster chain is broken"},
       "Damaged disk: directory's cluster chain is broken"},
      {{WalkFault::kArchiveNotListed, "not an ARC archive"}, "not an ARC archive"},
      {{WalkFault::kArchiveNotListed}, "it cannot be read"},
      {{WalkFault::kArchiveListingCutOff}, "listing incomplete"},
      {{WalkFault::kArchiveDamaged, "member name without NUL", 33},
       "damaged at byte 33: member name without NUL"},
  };
  for (const auto& c : cases) EXPECT_EQ(DescribeWalkProblem(c.problem), c.words);
}

// The progress line is drawn as the archives of a disk are read, not only
// between disks or directories, with the bytes of each archive read
// counted for the time left.
TEST_F(DiskFindingsTest, TheProgressLineFollowsTheArchivesOfADisk) {
  // With only GOOD.ARC left, the first archive ended is the one whose size is compared below.
  ASSERT_EQ(::unlink(tree.At("disk/PIPE.ARC").c_str()), 0);
  ASSERT_EQ(::unlink(tree.At("disk/CUT.ARC").c_str()), 0);
  KeptLines sink;
  BatchReport report(error, true, false, 1);
  report.StartDisk(1, "disk.img");
  // The archive's size is looked up only when drives are given and the report shows progress.
  DiskFindings findings(sink, totals, report, "disk.img", &drives);
  MemoryListings listings(drives, ArchiveFormats());
  // The directory's end is never reached: the first archive's end draws.
  class FirstArchiveOnly final : public WalkFindings {
   public:
    explicit FirstArchiveOnly(DiskFindings& findings) : findings_(findings) {}
    WalkOn OnArchive(const ArchiveLine& archive, std::string_view path) override {
      return findings_.OnArchive(archive, path);
    }
    void OnRecord(const CatalogRecord& record) override { findings_.OnRecord(record); }
    WalkOn OnArchiveEnd(std::string_view path, const WalkProblem& problem) override {
      // The forwarded answer is dropped: the walk must stop here whatever the sink said.
      findings_.OnArchiveEnd(path, problem);
      return WalkOn::kStop;
    }

   private:
    DiskFindings& findings_;
  } first(findings);
  EXPECT_EQ(DiskWalk(drives, listings, first).Walk("A:", Recursion::kStartOnly), WalkOn::kStop);
  // The carriage return and the erase to the line's end let each drawing replace the last.
  EXPECT_EQ(ReadBack(error), "\rdisk 1 of 1 disk.img: 1 archive, 1 line\033[K");
  EXPECT_EQ(totals.diskBytesRead, tree.ReadFile("disk/GOOD.ARC").size());
}

}  // namespace
}  // namespace mirnovet
