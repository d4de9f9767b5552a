#include "batch/batch_output.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "support/temp_tree.h"

namespace mirnovet {
namespace {

const CatalogRecord kRecord = {"LIST.COM    ", "TOOLS", "UTILS 2",  "     1234",
                               "    987",      "  20",  "02-15-88", "09:30:12"};
const std::string kLine =
    "LIST.COM    , TOOLS, UTILS 2,      1234,     987,   20, 02-15-88, 09:30:12\r\n";

// Whole archives wait for the end of the disk, or for a group's worth of
// lines, and then go in with one write.
TEST(BatchOutputTest, ArchivesGoInAtTheEndOfTheDiskOrOnceAGroupIsFull) {
  const testing::TempTree tree;
  CatalogueFileSink sink(tree.At("CAT.TXT"), InterruptedWrite::kHoldSignals);
  std::string error;
  ASSERT_TRUE(sink.Start(error)) << error;
  EXPECT_TRUE(tree.Exists("CAT.TXT"));
  sink.AppendRecord(kRecord);
  EXPECT_TRUE(sink.EndArchive());
  EXPECT_EQ(tree.ReadFile("CAT.TXT"), "");
  EXPECT_TRUE(sink.EndDisk());
  EXPECT_EQ(tree.ReadFile("CAT.TXT"), kLine);

  std::size_t lines = 1;
  while ((lines - 1) * kLine.size() < kBatchWriteGroup) {
    sink.AppendRecord(kRecord);
    ++lines;
  }
  EXPECT_TRUE(sink.EndArchive());
  EXPECT_EQ(tree.ReadFile("CAT.TXT").size(), lines * kLine.size());
}

// A catalogue deleted or put in another's place during the run is not
// written to: the run is told, and stops.
TEST(BatchOutputTest, ACatalogueGoneDuringTheRunIsNotWritten) {
  const testing::TempTree tree;
  CatalogueFileSink sink(tree.At("CAT.TXT"), InterruptedWrite::kHoldSignals);
  std::string error;
  ASSERT_TRUE(sink.Start(error)) << error;
  std::filesystem::remove(tree.At("CAT.TXT"));
  sink.AppendRecord(kRecord);
  EXPECT_TRUE(sink.EndArchive());  // gathered: the catalogue is opened for the write
  EXPECT_FALSE(sink.EndDisk());
  EXPECT_EQ(sink.Failure(), "deleted during the run");
  EXPECT_FALSE(tree.Exists("CAT.TXT"));
}

// An archive of many members is gathered before the catalogue is opened:
// its lock is free while the archive is read, however long that takes,
// and the lines go in whole at the end.
TEST(BatchOutputTest, TheLockIsFreeWhileALongArchiveIsGathered) {
  const testing::TempTree tree;
  CatalogueFileSink sink(tree.At("CAT.TXT"), InterruptedWrite::kHoldSignals);
  std::string error;
  ASSERT_TRUE(sink.Start(error)) << error;
  const int other = ::open(tree.At("CAT.TXT").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(other, 0);
  const std::size_t lines = 3 * kBatchMemoryLines / kLine.size();  // some in the spill
  sink.StartArchive("disk: \\BIG.ARC");
  for (std::size_t i = 0; i < lines; ++i) {
    sink.AppendRecord(kRecord);
    if (i % 1000 == 0) {
      EXPECT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0) << "after " << i << " lines";
      ::flock(other, LOCK_UN);
    }
  }
  EXPECT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
  ::flock(other, LOCK_UN);
  ::close(other);
  EXPECT_EQ(tree.ReadFile("CAT.TXT"), "");
  EXPECT_TRUE(sink.EndArchive());
  std::string all;
  for (std::size_t i = 0; i < lines; ++i) all += kLine;
  EXPECT_EQ(tree.ReadFile("CAT.TXT"), all);
  EXPECT_EQ(sink.Landed().lines, lines);
  EXPECT_EQ(sink.Landed().archives, 1u);
}

// Where no file can be kept aside (no temporary directory), a long
// archive still goes in whole, the lock held while it is read instead.
TEST(BatchOutputTest, WithNoRoomAsideALongArchiveStillGoesInWhole) {
  const testing::TempTree tree;
  const char* before = std::getenv("TMPDIR");
  const std::string kept = before != nullptr ? before : "";
  ::setenv("TMPDIR", tree.At("missing").c_str(), 1);
  CatalogueFileSink sink(tree.At("CAT.TXT"), InterruptedWrite::kHoldSignals);
  std::string error;
  ASSERT_TRUE(sink.Start(error)) << error;
  const std::size_t lines = 3 * kBatchMemoryLines / kLine.size();
  sink.StartArchive("disk: \\BIG.ARC");
  for (std::size_t i = 0; i < lines; ++i) sink.AppendRecord(kRecord);
  EXPECT_TRUE(sink.EndArchive()) << sink.Failure();
  sink.StartArchive("disk: \\SMALL.ARC");
  sink.AppendRecord(kRecord);
  EXPECT_TRUE(sink.EndArchive()) << sink.Failure();
  EXPECT_TRUE(sink.EndDisk()) << sink.Failure();
  if (before != nullptr) {
    ::setenv("TMPDIR", kept.c_str(), 1);
  } else {
    ::unsetenv("TMPDIR");
  }
  std::string all;
  for (std::size_t i = 0; i <= lines; ++i) all += kLine;
  EXPECT_EQ(tree.ReadFile("CAT.TXT"), all);
  EXPECT_EQ(sink.Landed().lines, lines + 1);
  EXPECT_EQ(sink.Landed().archives, 2u);
}

TEST(BatchOutputTest, AStandardOutputThatCannotBeWrittenSaysWhy) {
  const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
  if (full < 0) GTEST_SKIP() << "no /dev/full";
  StandardOutputSink sink(full);
  sink.StartArchive("disk: \\TOOLS.ARC");
  sink.AppendRecord(kRecord);
  EXPECT_TRUE(sink.EndArchive());  // held until the disk ends
  EXPECT_FALSE(sink.EndDisk());
  EXPECT_EQ(sink.Failure(), "No space left on device");
  EXPECT_EQ(sink.StoppedAt(), "disk: \\TOOLS.ARC");
  EXPECT_EQ(sink.Landed().lines, 0u);
  EXPECT_EQ(sink.Landed().archives, 0u);
  ::close(full);
}

// Standard output redirected to a file under a file size limit: the limit
// is a failure named like any other, not the end of the program by
// SIGXFSZ, and the write it cut is taken back out of the file, which ends
// in the whole lines that landed, as counted.
TEST(BatchOutputTest, TheFileSizeLimitOnStandardOutputIsAFailureAndNoCutLine) {
  const testing::TempTree tree;
  const std::string path = tree.At("OUT.TXT");
  int result[2];
  ASSERT_EQ(::pipe(result), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(result[0]);
    const int out = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = 2 * kLine.size() + 10;  // two lines and part of a third
    ::setrlimit(RLIMIT_FSIZE, &limit);
    StandardOutputSink sink(out);
    std::string report;
    for (int archive = 0; archive < 2; ++archive) {
      sink.StartArchive("disk: \\A" + std::to_string(archive) + ".ARC");
      sink.AppendRecord(kRecord);
      report += sink.EndArchive() ? "held " : "failed ";
    }
    report += sink.EndDisk() ? "written " : "failed ";
    sink.StartArchive("disk: \\A2.ARC");
    sink.AppendRecord(kRecord);
    sink.AppendRecord(kRecord);
    report += sink.EndArchive() && sink.EndDisk() ? "written" : "failed: " + sink.Failure();
    report += ", " + std::to_string(sink.Landed().archives) + " archives, " +
              std::to_string(sink.Landed().lines) + " lines landed, stopped at " + sink.StoppedAt();
    (void)!::write(result[1], report.data(), report.size());
    ::_exit(0);
  }
  ::close(result[1]);
  std::string report;
  char buffer[256];
  for (ssize_t got; (got = ::read(result[0], buffer, sizeof buffer)) > 0;) {
    report.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(result[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(report,
            "held held written failed: File too large, 2 archives, 2 lines landed, "
            "stopped at disk: \\A2.ARC");
  EXPECT_EQ(tree.ReadFile("OUT.TXT"), kLine + kLine);
}

}  // namespace
}  // namespace mirnovet
