// The cataloguing run when the file system lets it down, on real files and
// in memory alike: a catalogue disk that fills up or is read-only, a
// catalogue deleted or replaced while the run goes on, a temporary path that
// is missing, full or read-only, odd files where the run's files should be.
// The run says which file it cannot use and ends; the catalogue keeps every
// line it had and gains whole lines only; no temporary file is left behind.
//
// On real files a full or read-only disk is a small tmpfs in a private mount
// namespace (in a user namespace of its own for a user other than root);
// where the kernel allows neither, those cases are skipped there. The faults only memory can
// act out are in cataloguing_run_memory_faults_test.cc.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/arc_bytes.h"
#include "support/fault_disks.h"
#include "support/faults_disk.h"

namespace mirnovet {
namespace {

using testing::Append;
using testing::Bytes;
using testing::DiskFault;
using testing::EndMarker;
using testing::FaultDisks;
using testing::FaultDisksKind;
using testing::FaultRun;
using testing::kOldLines;
using testing::Member;
using testing::WholeLines;

const std::string kCatalogue = "CATALOG.TXT";
constexpr const char* kNoFaultsHere = "no private mount namespace with tmpfs here";

// Settings with A: the archive path, C: the catalogue path, `temporaryPath`.
Settings Paths(const std::string& archivePath = "A:", const std::string& temporaryPath = "T:") {
  return {archivePath, "C:", temporaryPath, kCatalogue};
}

bool TemporaryFilesLeft(const FaultRun& run) {
  for (const std::string& name : run.temporaryFiles) {
    if (name == "temp0.$$$" || name == "temp1.$$$") return true;
  }
  return false;
}

class FaultsTest : public ::testing::TestWithParam<FaultDisksKind> {
 protected:
  FaultsTest() { Fresh(); }

  // Starts the disks afresh: three empty drives, no faults.
  void Fresh() { disks = GetParam().make(); }

  // A: holds `archives` archives of `members` members each.
  void MakeDisk(int archives, int members) const {
    for (int a = 1; a <= archives; ++a) {
      disks->WriteFile('A', testing::FaultsArchiveName(a), testing::FaultsArchive(a, members));
    }
  }

  // One run that should stop at a failure (a key answers its message).
  FaultRun Run(
      const Settings& settings = Paths(),
      const std::function<void(int)>& beforeArchive = [](int) {}) const {
    return disks->Run(settings, /*failing=*/true, beforeArchive);
  }

  std::unique_ptr<FaultDisks> disks;
};

INSTANTIATE_TEST_SUITE_P(HostAndMemory, FaultsTest,
                         ::testing::Values(FaultDisksKind{"Host", testing::MakeHostFaultDisks},
                                           FaultDisksKind{"Memory", testing::MakeMemoryFaultDisks}),
                         [](const auto& kind) { return std::string(kind.param.name); });

TEST_P(FaultsTest, ACatalogueDiskThatFillsUpKeepsWhatItHadAndWholeArchivesOnly) {
  MakeDisk(40, 30);  // about 90 KB of catalogue lines for a 64 KB disk
  disks->WriteFile('C', kCatalogue, kOldLines);
  disks->SetFault('C', DiskFault::kFull, 64);
  const FaultRun run = Run();
  if (run.skipped) GTEST_SKIP() << kNoFaultsHere;
  EXPECT_TRUE(run.result.ended);
  EXPECT_EQ(run.result.message, "Cannot use C:\\CATALOG.TXT: No space left on device");
  const std::string catalogue = run.catalogue.value_or("(none)");
  ASSERT_TRUE(catalogue.starts_with(kOldLines));
  const std::size_t lines = WholeLines(catalogue);
  EXPECT_GT(lines, 2u);
  EXPECT_EQ((lines - 2) % 30, 0u) << "an archive's lines went in only in part";
  EXPECT_LT(lines, 2u + 40 * 30);
  EXPECT_FALSE(TemporaryFilesLeft(run));
}

// A read-only place is named and nothing changes: the catalogue keeps its
// lines, nothing on the temporary disk is made or removed, and a listing
// left in the temporary directory by an earlier run is not taken for this
// disk's.
TEST_P(FaultsTest, ReadOnlyPlacesAreNamedAndChangeNothing) {
  const std::string staleListing =
      "\r\n Volume in drive A is OLD\r\n Directory of  A:\\\r\n\r\n"
      "DISK01   ARC        10   1-01-90  12:00a\r\n        1 File(s)  0 bytes free\r\n";
  const struct {
    char readOnly;      // the drive made read-only
    std::string stale;  // the temp0.$$$ on T:
    std::string message;
  } cases[] = {
      {'C', "", "Cannot use C:\\CATALOG.TXT: Read-only file system"},
      {'T', "", "Cannot use T:\\temp0.$$$: Read-only file system"},
      {'T', staleListing, "Cannot use T:\\temp0.$$$: Read-only file system"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(1, c.readOnly) + (c.stale.empty() ? "" : " with a stale listing"));
    Fresh();
    MakeDisk(3, 4);
    disks->WriteFile('C', kCatalogue, kOldLines);
    if (!c.stale.empty()) disks->WriteFile('T', "temp0.$$$", c.stale);
    const std::vector<std::string> before =
        c.stale.empty() ? std::vector<std::string>{} : std::vector<std::string>{"temp0.$$$"};
    disks->SetFault(c.readOnly, DiskFault::kReadOnly);
    const FaultRun run = Run();
    if (run.skipped) GTEST_SKIP() << kNoFaultsHere;
    EXPECT_TRUE(run.result.ended);
    EXPECT_EQ(run.result.message, c.message);
    EXPECT_EQ(run.catalogue, kOldLines);
    EXPECT_EQ(run.temporaryFiles, before);
  }
}

// The archiver's listing of the second archive does not fit on the
// temporary disk; what of it was written is not read.
TEST_P(FaultsTest, ATemporaryDiskThatFillsUpStopsTheRunBeforeTheListingIsRead) {
  MakeDisk(1, 10);
  Bytes bytes;
  for (int m = 1; m <= 200; ++m) {
    char name[32];
    std::snprintf(name, sizeof name, "BIG_%04d.TXT", m);
    Append(bytes, Member(name, 1));
  }
  Append(bytes, EndMarker());
  disks->WriteFile('A', "DISK02.ARC", std::string(bytes.begin(), bytes.end()));
  disks->WriteFile('C', kCatalogue, kOldLines);
  disks->SetFault('T', DiskFault::kFull, 8);
  const FaultRun run = Run();
  if (run.skipped) GTEST_SKIP() << kNoFaultsHere;
  EXPECT_TRUE(run.result.ended);
  EXPECT_EQ(run.result.message, "Cannot use T:\\temp1.$$$: No space left on device");
  const std::string catalogue = run.catalogue.value_or("(none)");
  ASSERT_TRUE(catalogue.starts_with(kOldLines));
  EXPECT_EQ(WholeLines(catalogue.substr(kOldLines.size())), 10u);
  EXPECT_FALSE(TemporaryFilesLeft(run));
}

TEST_P(FaultsTest, AMissingTemporaryPathIsNamed) {
  MakeDisk(2, 3);
  disks->WriteFile('C', kCatalogue, kOldLines);
  const FaultRun run = Run(Paths("A:", "T:\\GONE"));
  EXPECT_TRUE(run.result.ended);
  EXPECT_EQ(run.result.message, "Cannot use T:\\GONE\\temp0.$$$: No such file or directory");
  EXPECT_EQ(run.catalogue, kOldLines);
  EXPECT_FALSE(TemporaryFilesLeft(run));
}

// The catalogue is opened anew for every archive. One deleted between two
// archives, or put in the place of the one the run began with, is not
// written to: the run stops and says so, and no file is made in its place.
TEST_P(FaultsTest, ACatalogueDeletedOrReplacedMidRunStopsTheRun) {
  MakeDisk(4, 5);
  const struct {
    const char* what;
    std::string replacement;  // "": the file is only deleted
  } cases[] = {{"deleted", ""}, {"replaced", "REPLACED\r\n"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    disks->WriteFile('C', kCatalogue, kOldLines);
    const FaultRun run = Run(Paths(), [&](int archive) {
      if (archive != 3) return;
      ASSERT_EQ(disks->Remove('C', kCatalogue), 0);
      if (!c.replacement.empty()) disks->WriteFile('C', kCatalogue, c.replacement);
    });
    EXPECT_TRUE(run.result.ended);
    EXPECT_EQ(run.result.message,
              std::string("Cannot use C:\\CATALOG.TXT: ") + c.what + " during the run");
    EXPECT_EQ(disks->Exists('C', kCatalogue), !c.replacement.empty());
    if (!c.replacement.empty()) {
      EXPECT_EQ(run.catalogue, c.replacement);
    }
    EXPECT_FALSE(TemporaryFilesLeft(run));
  }
}

// Things that are no catalogue and an archive path that would redirect the
// command line: each is named, and the run ends without waiting on anything.
TEST_P(FaultsTest, OddFilesAndPathsAreNamed) {
  const struct {
    const char* what;
    bool fifoForCatalogue;
    std::string archivePath;
    std::string message;
  } cases[] = {
      {"a FIFO for a catalogue", true, "A:", "Cannot use C:\\CATALOG.TXT: not a regular file"},
      {"a refused archive path", false, "A:\\X>Y",
       "Cannot use A:\\X>Y: a path may not hold >, < or |"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Fresh();
    MakeDisk(2, 3);
    disks->MakeDirectory('A', "X>Y");
    if (c.fifoForCatalogue) disks->MakeFifo('C', kCatalogue);
    const FaultRun run = Run(Paths(c.archivePath));
    EXPECT_TRUE(run.result.ended);
    EXPECT_EQ(run.result.message, c.message);
    EXPECT_FALSE(TemporaryFilesLeft(run));
  }
}

// A directory where the listing was, after it has been read: it is not the
// run's to delete, and is named and left alone.
TEST_P(FaultsTest, ADirectoryInThePlaceOfTheListingIsNamedAndLeftAlone) {
  MakeDisk(2, 3);
  const FaultRun run = Run(Paths(), [&](int archive) {
    if (archive != 1) return;
    ASSERT_EQ(disks->Remove('T', "temp0.$$$"), 0);
    disks->MakeDirectory('T', "temp0.$$$/in");
  });
  EXPECT_TRUE(run.result.ended);
  EXPECT_EQ(run.result.message, "Cannot use T:\\temp0.$$$: replaced during the run");
  EXPECT_TRUE(disks->Exists('T', "temp0.$$$/in"));
  EXPECT_EQ(WholeLines(run.catalogue.value_or("(none)")), 6u);
  EXPECT_FALSE(disks->Exists('T', "temp1.$$$"));
}

}  // namespace
}  // namespace mirnovet
