// The cataloguing run when its disks let it down in ways that only disks
// held in memory act out on request: permissions that root ignores, too
// many open files, a read error, an archive swapped as it is opened, a
// write-protected disk, a temporary file that may not be deleted. The
// faults real files act out too are in cataloguing_run_faults_test.cc, over
// both. These run as any user: no mounts, no root.
#include <gtest/gtest.h>

#include <cerrno>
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

using testing::kOldLines;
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

// A place the run may not write is named, and nothing changes: the
// catalogue keeps its lines and the temporary disk stays as it was.
TEST_F(MemoryFaultsTest, PlacesThatCannotBeWrittenAreNamedAndChangeNothing) {
  MakeDisk(3, 4);
  struct Case {
    const char* what;
    std::function<void(MemoryFaultsTest&)> fault;
    std::string message;
  };
  const Case cases[] = {
      {"write-protected catalogue disk",
       [](MemoryFaultsTest& t) { t.catalogueDisk.SetWriteProtected(true); },
       "Cannot use C:\\CATALOG.TXT: Write protect error"},
      {"catalogue without write permission",
       [](MemoryFaultsTest& t) { t.catalogueDisk.SetPermissions(kCatalogue, 0444); },
       "Cannot use C:\\CATALOG.TXT: Permission denied"},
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

// A listing that may not be deleted once it has been read is named, and
// the run ends with the lines of the archives before it.
TEST_F(MemoryFaultsTest, AListingThatMayNotBeDeletedIsNamed) {
  MakeDisk(2, 3);
  const RunResult result = Run(/*failing=*/true, "T:", [&](int archive) {
    if (archive == 1) temporaryDisk.Fail("/t/temp0.$$$", Operation::kRemove, EPERM);
  });
  EXPECT_TRUE(result.ended);
  EXPECT_EQ(result.message, "Cannot use T:\\temp0.$$$: Operation not permitted");
  EXPECT_EQ(WholeLines(Catalogue()), 6u);
  EXPECT_FALSE(temporaryDisk.Exists("/t/temp1.$$$"));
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
