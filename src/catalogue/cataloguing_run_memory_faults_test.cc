// The cataloguing run when its disks let it down, on disks held in memory:
// the faults of the real-file tests beside this one (a catalogue disk that
// fills up or cannot be written, a catalogue deleted or replaced mid-run, a
// FIFO for a catalogue, a temporary path that is missing, full or
// read-only, a temporary file that cannot be deleted) and those no real
// disk acts out on request (permissions that root ignores, too many open
// files, a read error, an archive swapped as it is opened, a
// write-protected disk). They run as any user: no mounts, no root.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <functional>
#include <string>

#include "catalogue/cataloguing_run.h"
#include "platform/dos/command_interpreter.h"
#include "platform/drives/drives.h"
#include "screen/app.h"
#include "support/arc_bytes.h"
#include "support/faults_disk.h"
#include "support/memory_file_system.h"
#include "support/recording_terminal.h"

namespace mirnovet {
namespace {

using testing::Append;
using testing::Bytes;
using testing::EndMarker;
using testing::kOldLines;
using testing::Member;
using testing::WholeLines;
using Operation = MemoryFileSystem::Operation;

const std::string kCatalogue = "/c/CATALOG.TXT";

using RunResult = testing::OneKeyRunResult;

// Three disks: A: the archives, C: the catalogue's, T: the temporary one.
class MemoryFaultsTest : public ::testing::Test {
 protected:
  MemoryFaultsTest() {
    archives.MakeDirectory("/a");
    catalogueDisk.MakeDirectory("/c");
    temporaryDisk.MakeDirectory("/t");
  }

  // A: holds `count` archives of `members` members each.
  void MakeDisk(int count, int members) {
    for (int a = 1; a <= count; ++a) {
      archives.WriteFile("/a/" + testing::FaultsArchiveName(a), testing::FaultsArchive(a, members));
    }
  }

  // One run; `failing` says whether it should stop at a failure (then a key
  // answers the message) or reach the closing menu (then "Q" quits it).
  RunResult Run(
      bool failing, const std::string& temporaryPath = "T:",
      const std::function<void(int)>& beforeArchive = [](int) {}) {
    Drives drives;
    drives.Map('A', archives, "/a");
    drives.Map('C', catalogueDisk, "/c");
    drives.Map('T', temporaryDisk, "/t");
    return testing::RunAnsweringOneKey(drives, {"A:", "C:", temporaryPath, "CATALOG.TXT"}, failing,
                                       beforeArchive);
  }

  bool TemporaryFilesLeft() const {
    return temporaryDisk.Exists("/t/temp0.$$$") || temporaryDisk.Exists("/t/temp1.$$$");
  }
  std::string Catalogue() const { return catalogueDisk.ReadFile(kCatalogue).value_or("(none)"); }

 public:  // for the cases' lambdas, which reach the disks through the fixture
  MemoryFileSystem archives;
  MemoryFileSystem catalogueDisk;
  MemoryFileSystem temporaryDisk;
};

TEST_F(MemoryFaultsTest, ACatalogueDiskThatFillsUpKeepsWhatItHadAndWholeArchivesOnly) {
  MakeDisk(40, 30);  // about 90 KB of catalogue lines for a 64 KB disk
  catalogueDisk.WriteFile(kCatalogue, kOldLines);
  catalogueDisk.SetCapacity(64 * 1024);
  const RunResult result = Run(/*failing=*/true);
  EXPECT_TRUE(result.ended);
  EXPECT_EQ(result.message, "Cannot use C:\\CATALOG.TXT: No space left on device");
  const std::string catalogue = Catalogue();
  ASSERT_TRUE(catalogue.starts_with(kOldLines));
  const std::size_t lines = WholeLines(catalogue);
  EXPECT_GT(lines, 2u);
  EXPECT_EQ((lines - 2) % 30, 0u) << "an archive's lines went in only in part";
  EXPECT_LT(lines, 2u + 40 * 30);
  EXPECT_FALSE(TemporaryFilesLeft());
}

// A place the run cannot write is named, and nothing changes: the
// catalogue keeps its lines, and a listing left in the temporary directory
// by an earlier run is not taken for this disk's.
TEST_F(MemoryFaultsTest, PlacesThatCannotBeWrittenAreNamedAndChangeNothing) {
  MakeDisk(3, 4);
  const std::string staleListing =
      "\r\n Volume in drive A is OLD\r\n Directory of  A:\\\r\n\r\n"
      "DISK01   ARC        10   1-01-90  12:00a\r\n        1 File(s)  0 bytes free\r\n";
  struct Case {
    const char* what;
    std::function<void(MemoryFaultsTest&)> fault;
    std::string message;
  };
  const Case cases[] = {
      {"read-only catalogue directory",
       [](MemoryFaultsTest& t) { t.catalogueDisk.Fail("/c", Operation::kOpenForWriting, EROFS); },
       "Cannot use C:\\CATALOG.TXT: Read-only file system"},
      {"write-protected catalogue disk",
       [](MemoryFaultsTest& t) { t.catalogueDisk.SetWriteProtected(true); },
       "Cannot use C:\\CATALOG.TXT: Write protect error"},
      {"catalogue without write permission",
       [](MemoryFaultsTest& t) { t.catalogueDisk.SetPermissions(kCatalogue, 0444); },
       "Cannot use C:\\CATALOG.TXT: Permission denied"},
      {"read-only temporary directory",
       [](MemoryFaultsTest& t) { t.temporaryDisk.Fail("/t", Operation::kOpenForWriting, EROFS); },
       "Cannot use T:\\temp0.$$$: Read-only file system"},
      {"read-only temporary directory with a stale listing",
       [&](MemoryFaultsTest& t) {
         t.temporaryDisk.WriteFile("/t/temp0.$$$", staleListing);
         t.temporaryDisk.Fail("/t", Operation::kOpenForWriting, EROFS);
       },
       "Cannot use T:\\temp0.$$$: Read-only file system"},
      {"write-protected temporary disk",
       [](MemoryFaultsTest& t) { t.temporaryDisk.SetWriteProtected(true); },
       "Cannot use T:\\temp0.$$$: Write protect error"},
      {"temporary directory without write permission",
       [](MemoryFaultsTest& t) { t.temporaryDisk.SetPermissions("/t", 0555); },
       "Cannot use T:\\temp0.$$$: Permission denied"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryFaultsTest& t = *this;
    t.catalogueDisk = MemoryFileSystem();
    t.temporaryDisk = MemoryFileSystem();
    t.catalogueDisk.WriteFile(kCatalogue, kOldLines);
    t.temporaryDisk.MakeDirectory("/t");
    c.fault(t);
    const std::vector<std::string> before = t.temporaryDisk.AllPaths();
    const RunResult result = Run(/*failing=*/true);
    EXPECT_TRUE(result.ended);
    EXPECT_EQ(result.message, c.message);
    EXPECT_EQ(Catalogue(), kOldLines);
    EXPECT_EQ(t.temporaryDisk.AllPaths(), before);
  }
}

// The archiver's listing of the second archive does not fit on the
// temporary disk; what of it was written is not read.
TEST_F(MemoryFaultsTest, ATemporaryDiskThatFillsUpStopsTheRunBeforeTheListingIsRead) {
  MakeDisk(1, 10);
  Bytes bytes;
  for (int m = 1; m <= 200; ++m) {
    char name[32];
    std::snprintf(name, sizeof name, "BIG_%04d.TXT", m);
    Append(bytes, Member(name, 1));
  }
  Append(bytes, EndMarker());
  archives.WriteFile("/a/DISK02.ARC", std::string(bytes.begin(), bytes.end()));
  catalogueDisk.WriteFile(kCatalogue, kOldLines);
  temporaryDisk.SetCapacity(8 * 1024);
  const RunResult result = Run(/*failing=*/true);
  EXPECT_TRUE(result.ended);
  EXPECT_EQ(result.message, "Cannot use T:\\temp1.$$$: No space left on device");
  const std::string catalogue = Catalogue();
  ASSERT_TRUE(catalogue.starts_with(kOldLines));
  EXPECT_EQ(WholeLines(catalogue.substr(kOldLines.size())), 10u);
  EXPECT_FALSE(TemporaryFilesLeft());
}

TEST_F(MemoryFaultsTest, AMissingTemporaryPathIsNamed) {
  MakeDisk(2, 3);
  catalogueDisk.WriteFile(kCatalogue, kOldLines);
  const RunResult result = Run(/*failing=*/true, "T:\\GONE");
  EXPECT_TRUE(result.ended);
  EXPECT_EQ(result.message, "Cannot use T:\\GONE\\temp0.$$$: No such file or directory");
  EXPECT_EQ(Catalogue(), kOldLines);
  EXPECT_FALSE(TemporaryFilesLeft());
}

TEST_F(MemoryFaultsTest, ACatalogueDeletedOrReplacedMidRunStopsTheRun) {
  MakeDisk(4, 5);
  const struct {
    const char* what;
    std::string replacement;  // "": the file is only deleted
  } cases[] = {{"deleted", ""}, {"replaced", "REPLACED\r\n"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    catalogueDisk.WriteFile(kCatalogue, kOldLines);
    const RunResult result = Run(/*failing=*/true, "T:", [&](int archive) {
      if (archive != 3) return;
      ASSERT_EQ(catalogueDisk.Remove(kCatalogue), 0);
      if (!c.replacement.empty()) catalogueDisk.WriteFile(kCatalogue, c.replacement);
    });
    EXPECT_TRUE(result.ended);
    EXPECT_EQ(result.message,
              std::string("Cannot use C:\\CATALOG.TXT: ") + c.what + " during the run");
    EXPECT_EQ(catalogueDisk.Exists(kCatalogue), !c.replacement.empty());
    if (!c.replacement.empty()) {
      EXPECT_EQ(Catalogue(), c.replacement);
    }
    EXPECT_FALSE(TemporaryFilesLeft());
  }
}

// A FIFO for a catalogue, and temporary files that cannot be deleted: each
// is named, and the run ends without waiting on anything.
TEST_F(MemoryFaultsTest, FilesThatCannotBeUsedOrDeletedAreNamed) {
  MakeDisk(2, 3);
  catalogueDisk.MakeFifo(kCatalogue);
  RunResult result = Run(/*failing=*/true);
  EXPECT_TRUE(result.ended);
  EXPECT_EQ(result.message, "Cannot use C:\\CATALOG.TXT: not a regular file");
  EXPECT_FALSE(TemporaryFilesLeft());

  struct Case {
    const char* what;
    std::function<void()> afterFirstListing;
    std::string message;
  };
  const Case cases[] = {
      {"a directory where the listing was",
       [&] {
         ASSERT_EQ(temporaryDisk.Remove("/t/temp0.$$$"), 0);
         temporaryDisk.MakeDirectory("/t/temp0.$$$/in");
       },
       "Cannot use T:\\temp0.$$$: replaced during the run"},
      {"a listing that may not be deleted",
       [&] { temporaryDisk.Fail("/t/temp0.$$$", Operation::kRemove, EPERM); },
       "Cannot use T:\\temp0.$$$: Operation not permitted"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    catalogueDisk = MemoryFileSystem();
    temporaryDisk = MemoryFileSystem();
    temporaryDisk.MakeDirectory("/t");
    catalogueDisk.MakeDirectory("/c");
    result = Run(/*failing=*/true, "T:", [&](int archive) {
      if (archive == 1) c.afterFirstListing();
    });
    EXPECT_TRUE(result.ended);
    EXPECT_EQ(result.message, c.message);
    EXPECT_EQ(WholeLines(Catalogue()), 6u);
    EXPECT_FALSE(temporaryDisk.Exists("/t/temp1.$$$"));
  }
}

// An archive that cannot be opened or read, or that is swapped for a FIFO
// between its look-up and its opening, is reported in the window and
// catalogues nothing; the run goes on with the others and ends whole.
TEST_F(MemoryFaultsTest, ArchivesThatCannotBeReadAreSkippedAndTheRunGoesOn) {
  struct Case {
    const char* what;
    std::function<void(MemoryFaultsTest&)> fault;
  };
  const Case cases[] = {
      {"too many open files",
       [](MemoryFaultsTest& t) {
         t.archives.Fail("/a/DISK02.ARC", Operation::kOpenForReading, EMFILE);
       }},
      {"an archive without read permission",
       [](MemoryFaultsTest& t) { t.archives.SetPermissions("/a/DISK02.ARC", 0); }},
      {"a read error",
       [](MemoryFaultsTest& t) { t.archives.Fail("/a/DISK02.ARC", Operation::kRead, EIO); }},
      {"an archive swapped for a FIFO as it is opened",
       [](MemoryFaultsTest& t) {
         t.archives.SetHook([&t](Operation operation, const std::string& path) {
           if (operation == Operation::kOpenForReading && path == "/a/DISK02.ARC") {
             t.archives.MakeFifo(path);
           }
         });
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    archives = MemoryFileSystem();
    catalogueDisk = MemoryFileSystem();
    archives.MakeDirectory("/a");
    catalogueDisk.MakeDirectory("/c");
    MakeDisk(3, 4);
    c.fault(*this);
    const RunResult result = Run(/*failing=*/false);
    EXPECT_TRUE(result.ended);
    const std::string catalogue = Catalogue();
    EXPECT_EQ(WholeLines(catalogue), 8u);
    EXPECT_EQ(catalogue.find("DISK02"), std::string::npos) << catalogue;
    EXPECT_FALSE(TemporaryFilesLeft());
  }
}

}  // namespace
}  // namespace mirnovet
