// The run's own files in a hostile temporary directory: symbolic and hard
// links planted as temp0.$$$ and temp1.$$$ (to the catalogue, to a file of
// someone else), swapped in mid-run, a FIFO in the listing's place; and the
// catalogue when another program writes to it as the run's write fails.
// Nothing the run did not make is written or deleted, and the catalogue
// keeps every line it had and every line another program added.
//
// On real files (any user: links need no privileges) and on a disk held in
// memory, where a name can be swapped at the very moment it is opened.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "catalogue/archive_listing.h"
#include "catalogue/cataloguing_run.h"
#include "platform/dos/command_interpreter.h"
#include "platform/drives/drives.h"
#include "screen/app.h"
#include "support/arc_bytes.h"
#include "support/crlf_lines.h"
#include "support/faults_disk.h"
#include "support/grid_text.h"
#include "support/memory_file_system.h"
#include "support/recording_terminal.h"
#include "support/temp_tree.h"

namespace mirnovet {
namespace {

using testing::Append;
using testing::Bytes;
using testing::EndMarker;
using testing::kOldLines;
using testing::Member;
using Operation = MemoryFileSystem::Operation;

const std::string kVictim = "someone else's file\r\n";

using RunResult = testing::OneKeyRunResult;

// One run over `drives` (A: archives, C: catalogue, T: temporary files).
RunResult RunOn(
    Drives& drives, bool failing, const std::function<void(int)>& beforeArchive = [](int) {}) {
  return testing::RunAnsweringOneKey(drives, {"A:", "C:", "T:", "CATALOG.TXT"}, failing,
                                     beforeArchive, "OWNFILES");
}

std::string Archive(int number, int members) {
  Bytes bytes;
  for (int m = 1; m <= members; ++m) {
    char name[32];
    std::snprintf(name, sizeof name, "F%02d_%04d.TXT", number, m);
    Append(bytes, Member(name, 3));
  }
  Append(bytes, EndMarker());
  return {bytes.begin(), bytes.end()};
}

// Every line ends in CR LF and none is torn; gives the run's lines.
std::size_t RunLines(const std::string& catalogue) {
  std::size_t lines = 0;
  for (const std::string& line : testing::CrLfLines(catalogue)) {
    if (!line.starts_with("F")) continue;
    EXPECT_EQ(line.size(), 76u) << line;  // 12 + 6 + 8 + 9 + 7 + 4 + 8 + 8 + 14
    ++lines;
  }
  return lines;
}

enum class Plant { kSymbolicLink, kHardLink };

struct PlantCase {
  const char* what;
  const char* name;  // in the temporary directory
  Plant plant;
  bool toCatalogue;  // else to someone else's file
  std::string reason;
};

const std::string kSymbolicReason = "a symbolic link, which is never followed";
const std::string kHardReason = "a file with other names (hard links)";

const PlantCase kPlantCases[] = {
    {"temp0 a symbolic link to the catalogue", "temp0.$$$", Plant::kSymbolicLink, true,
     kSymbolicReason},
    {"temp0 a symbolic link to another file", "temp0.$$$", Plant::kSymbolicLink, false,
     kSymbolicReason},
    {"temp0 a hard link to the catalogue", "temp0.$$$", Plant::kHardLink, true, kHardReason},
    {"temp0 a hard link to another file", "temp0.$$$", Plant::kHardLink, false, kHardReason},
    {"temp1 a symbolic link to the catalogue", "temp1.$$$", Plant::kSymbolicLink, true,
     kSymbolicReason},
    {"temp1 a symbolic link to another file", "temp1.$$$", Plant::kSymbolicLink, false,
     kSymbolicReason},
    {"temp1 a hard link to the catalogue", "temp1.$$$", Plant::kHardLink, true, kHardReason},
    {"temp1 a hard link to another file", "temp1.$$$", Plant::kHardLink, false, kHardReason},
};

class OwnFilesOnDiskTest : public ::testing::Test {
 protected:
  OwnFilesOnDiskTest() {
    for (int a = 1; a <= 3; ++a) {
      tree.WriteFile("a/DISK0" + std::to_string(a) + ".ARC", Archive(a, 4));
    }
    tree.MakeDirectory("c");
    tree.MakeDirectory("t");
    drives.Map('A', tree.At("a"));
    drives.Map('C', tree.At("c"));
    drives.Map('T', tree.At("t"));
  }

  void PlantLink(const PlantCase& c) const {
    const std::string target = c.toCatalogue ? tree.At("c/CATALOG.TXT") : tree.At("victim");
    const std::string link = tree.At(std::string("t/") + c.name);
    std::filesystem::remove(link);
    if (c.plant == Plant::kSymbolicLink) {
      std::filesystem::create_symlink(target, link);
    } else {
      std::filesystem::create_hard_link(target, link);
    }
  }

  testing::TempTree tree;
  Drives drives;
};

// A link planted before the run: the command that would write it is refused
// and the run ends, naming the file. The catalogue and the other file keep
// every byte, and the link is left where it was.
TEST_F(OwnFilesOnDiskTest, PlantedLinksAreNeverWrittenNorDeleted) {
  for (const PlantCase& c : kPlantCases) {
    SCOPED_TRACE(c.what);
    tree.WriteFile("c/CATALOG.TXT", kOldLines);
    tree.WriteFile("victim", kVictim);
    PlantLink(c);
    const RunResult result = RunOn(drives, /*failing=*/true);
    EXPECT_TRUE(result.ended);
    EXPECT_EQ(result.message, std::string("Cannot use T:\\") + c.name + ": " + c.reason);
    EXPECT_EQ(tree.ReadFile("c/CATALOG.TXT"), kOldLines);
    EXPECT_EQ(tree.ReadFile("victim"), kVictim);
    EXPECT_TRUE(std::filesystem::is_symlink(tree.At(std::string("t/") + c.name)) ||
                std::filesystem::exists(tree.At(std::string("t/") + c.name)));
    // The listing the run did make is gone.
    if (std::string(c.name) == "temp1.$$$") {
      EXPECT_FALSE(tree.Exists("t/temp0.$$$"));
    }
    std::filesystem::remove(tree.At(std::string("t/") + c.name));
  }
}

// Swapped for a link between two archives: the next command is refused
// before a byte is written; what the run wrote before stays.
TEST_F(OwnFilesOnDiskTest, ALinkSwappedInMidRunIsCaughtBeforeAByteIsWritten) {
  for (const PlantCase& c : kPlantCases) {
    if (std::string(c.name) != "temp1.$$$") continue;
    SCOPED_TRACE(c.what);
    tree.WriteFile("c/CATALOG.TXT", kOldLines);
    tree.WriteFile("victim", kVictim);
    const RunResult result = RunOn(drives, /*failing=*/true, [&](int archive) {
      if (archive == 2) PlantLink(c);
    });
    EXPECT_TRUE(result.ended);
    EXPECT_EQ(result.message, "Cannot use T:\\temp1.$$$: " + c.reason);
    const std::string catalogue = tree.ReadFile("c/CATALOG.TXT");
    ASSERT_TRUE(catalogue.starts_with(kOldLines));
    EXPECT_EQ(RunLines(catalogue), 4u);  // the first archive's
    EXPECT_EQ(tree.ReadFile("victim"), kVictim);
    EXPECT_FALSE(tree.Exists("t/temp0.$$$"));
    std::filesystem::remove(tree.At("t/temp1.$$$"));
  }
}

// A temporary name that is the catalogue itself (the same file by another
// path) is never written either.
TEST_F(OwnFilesOnDiskTest, ATemporaryNameThatLeadsToTheCatalogueIsRefused) {
  tree.WriteFile("c/CATALOG.TXT", kOldLines);
  std::filesystem::remove(tree.At("t"));
  std::filesystem::create_directory_symlink(tree.At("c"), tree.At("t"));
  std::filesystem::rename(tree.At("c/CATALOG.TXT"), tree.At("c/temp1.$$$"));
  // C:\temp1.$$$ is the catalogue, and T:\temp1.$$$ the same file.
  RecordingTerminal terminal;
  TextScreen screen(terminal);
  CommandInterpreter interpreter(drives, screen);
  App app(screen, drives, interpreter);
  app.settings = {"A:", "C:", "T:", "temp1.$$$"};
  terminal.Type(" ");
  CatalogArchives(app);
  ASSERT_FALSE(terminal.screensAtKeys().empty());
  const std::string row = RowText(terminal.screensAtKeys().front(), 3);
  EXPECT_EQ(row.substr(0, row.find_last_not_of(' ') + 1),
            "Cannot use T:\\temp1.$$$: it is the catalogue file");
  EXPECT_EQ(tree.ReadFile("c/temp1.$$$"), kOldLines);
}

// A FIFO named like the listing, which Directory and the run never made:
// refused without waiting on it, and not deleted.
TEST_F(OwnFilesOnDiskTest, AFifoNamedLikeTheListingIsNamedAndKept) {
  ASSERT_EQ(::mkfifo(tree.At("t/temp0.$$$").c_str(), 0644), 0);
  const RunResult result = RunOn(drives, /*failing=*/true);
  EXPECT_TRUE(result.ended);
  EXPECT_EQ(result.message, "Cannot use T:\\temp0.$$$: a FIFO, not a file of this program");
  EXPECT_TRUE(std::filesystem::is_fifo(tree.At("t/temp0.$$$")));
}

// Directory too: the FIFO is named and left where it is.
TEST_F(OwnFilesOnDiskTest, DirectoryNamesAFifoInTheListingsPlaceAndKeepsIt) {
  ASSERT_EQ(::mkfifo(tree.At("t/temp0.$$$").c_str(), 0644), 0);
  RecordingTerminal terminal;
  TextScreen screen(terminal);
  CommandInterpreter interpreter(drives, screen);
  App app(screen, drives, interpreter);
  app.settings = {"A:", "C:", "T:", "CATALOG.TXT"};
  terminal.TypeText("\r ");  // *.ARC, then a key for the message
  ListArchives(app);
  EXPECT_EQ(terminal.KeysLeft(), 0u);
  ASSERT_EQ(terminal.screensAtKeys().size(), 2u);
  const std::string row = RowText(terminal.screensAtKeys().back(), 3);
  EXPECT_EQ(row.substr(0, row.find_last_not_of(' ') + 1),
            "Cannot use T:\\temp0.$$$: a FIFO, not a file of this program");
  EXPECT_TRUE(std::filesystem::is_fifo(tree.At("t/temp0.$$$")));
}

// The same on a disk held in memory, where the catalogue and the temporary
// files share one volume, and a name can be swapped at the moment the
// program opens it, after it has been looked at.
class OwnFilesInMemoryTest : public ::testing::Test {
 protected:
  OwnFilesInMemoryTest() {
    for (int a = 1; a <= 3; ++a)
      disk.WriteFile("/a/DISK0" + std::to_string(a) + ".ARC", Archive(a, 4));
    disk.MakeDirectory("/c");
    disk.MakeDirectory("/t");
    disk.WriteFile("/c/CATALOG.TXT", kOldLines);
    disk.WriteFile("/victim", kVictim);
    drives.Map('A', disk, "/a");
    drives.Map('C', disk, "/c");
    drives.Map('T', disk, "/t");
  }

  MemoryFileSystem disk;
  Drives drives;
};

TEST_F(OwnFilesInMemoryTest, ANameSwappedAsItIsOpenedIsNeverWritten) {
  struct Case {
    const char* what;
    std::function<void(MemoryFileSystem&)> swap;
    std::string reason;
  };
  const Case cases[] = {
      {"a hard link to the catalogue",
       [](MemoryFileSystem& d) { d.MakeHardLink("/t/temp1.$$$", "/c/CATALOG.TXT"); }, kHardReason},
      {"a hard link to another file",
       [](MemoryFileSystem& d) { d.MakeHardLink("/t/temp1.$$$", "/victim"); }, kHardReason},
      {"a symbolic link to the catalogue",
       [](MemoryFileSystem& d) { d.MakeSymbolicLink("/t/temp1.$$$", "/c/CATALOG.TXT"); },
       kSymbolicReason},
      {"a FIFO", [](MemoryFileSystem& d) { d.MakeFifo("/t/temp1.$$$"); },
       "a FIFO, not a file of this program"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    disk.WriteFile("/c/CATALOG.TXT", kOldLines);
    disk.WriteFile("/victim", kVictim);
    int opens = 0;
    disk.SetHook([&](Operation operation, const std::string& path) {
      // The second archive's listing, after the program has looked at the
      // name and before it opens it.
      if (operation == Operation::kOpenForWriting && path == "/t/temp1.$$$" && ++opens == 2) {
        c.swap(disk);
      }
    });
    const RunResult result = RunOn(drives, /*failing=*/true);
    disk.SetHook(nullptr);
    EXPECT_TRUE(result.ended);
    EXPECT_EQ(result.message, "Cannot use T:\\temp1.$$$: " + c.reason);
    const std::string catalogue = disk.ReadFile("/c/CATALOG.TXT").value_or("(none)");
    ASSERT_TRUE(catalogue.starts_with(kOldLines));
    EXPECT_EQ(RunLines(catalogue), 4u);
    EXPECT_EQ(disk.ReadFile("/victim"), kVictim);
    EXPECT_FALSE(disk.Exists("/t/temp0.$$$"));
    EXPECT_TRUE(disk.Exists("/t/temp1.$$$")) << "not the run's to delete";
    disk.Remove("/t/temp1.$$$");
  }
}

// Another program appends to the catalogue while the run's write of an
// archive's lines fails on a full disk: only the run's own bytes come out.
TEST_F(OwnFilesInMemoryTest, AFailedWriteTakesBackOnlyItsOwnBytes) {
  MemoryFileSystem catalogueDisk;
  catalogueDisk.WriteFile("/CATALOG.TXT", kOldLines);
  drives.Map('C', catalogueDisk, "/");
  // Room for the old lines, two archives of four lines and the other
  // program's three, and for part of the third archive's lines only.
  constexpr std::size_t kLine = 78;
  const std::string otherLine = "OTHER n\r\n";
  catalogueDisk.SetCapacity(kOldLines.size() + 2 * 4 * kLine + 3 * otherLine.size() + 100);
  int others = 0;
  bool inHook = false;
  catalogueDisk.SetHook([&](Operation operation, const std::string& path) {
    if (operation != Operation::kWrite || path != "/CATALOG.TXT" || inHook) return;
    // Between the run's look at the end of the file and its write, as a
    // writer that does not take the lock may.
    inHook = true;
    int error = 0;
    auto other = catalogueDisk.OpenForWriting("/CATALOG.TXT", Creation::kMustExist,
                                              Placement::kAppend, error);
    ASSERT_NE(other, nullptr);
    std::string line = otherLine;
    line[6] = static_cast<char>('0' + ++others);
    ASSERT_EQ(other->WriteAll(0, line), 0);
    inHook = false;
  });
  const RunResult result = RunOn(drives, /*failing=*/true);
  catalogueDisk.SetHook(nullptr);
  EXPECT_TRUE(result.ended);
  EXPECT_EQ(result.message, "Cannot use C:\\CATALOG.TXT: No space left on device");
  const std::string catalogue = catalogueDisk.ReadFile("/CATALOG.TXT").value_or("(none)");
  ASSERT_TRUE(catalogue.starts_with(kOldLines));
  EXPECT_EQ(RunLines(catalogue), 8u);
  EXPECT_EQ(others, 3);
  for (int i = 1; i <= others; ++i) {
    EXPECT_NE(catalogue.find("\r\nOTHER " + std::to_string(i) + "\r\n"), std::string::npos)
        << catalogue;
  }
  EXPECT_TRUE(catalogue.ends_with("\r\n"));
}

}  // namespace
}  // namespace mirnovet
