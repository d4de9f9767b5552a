// The cataloguing run when the file system lets it down: a catalogue disk
// that fills up or is read-only, a catalogue deleted or replaced while the
// run goes on, a temporary path that is missing or read-only. The run says
// which file it cannot use and ends; the catalogue keeps every line it had
// and gains whole lines only; no temporary file is left behind.
//
// The full and read-only file systems are small tmpfs mounts in a private
// mount namespace of a child process; where the kernel does not allow that
// (not root, no CAP_SYS_ADMIN) those cases are skipped.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "catalogue/cataloguing_run.h"
#include "platform/dos/command_interpreter.h"
#include "platform/drives/drives.h"
#include "screen/app.h"
#include "support/arc_bytes.h"
#include "support/faults_disk.h"
#include "support/grid_text.h"
#include "support/recording_terminal.h"
#include "support/temp_tree.h"

namespace mirnovet {
namespace {

using testing::Append;
using testing::Bytes;
using testing::EndMarker;
using testing::kOldLines;
using testing::Member;
using testing::WholeLines;

constexpr int kNoNamespace = 77;

using RunResult = testing::OneKeyRunResult;

class FaultsTest : public ::testing::Test {
 protected:
  // A: holds `archives` archives of `members` members each; C: is the
  // catalogue path and T: the temporary path.
  void MakeDisk(int archives, int members) {
    for (int a = 1; a <= archives; ++a) {
      tree.WriteFile("a/" + testing::FaultsArchiveName(a), testing::FaultsArchive(a, members));
    }
    tree.MakeDirectory("c");
    tree.MakeDirectory("t");
  }

  // One run; `failing` says whether it should stop at a failure (then a key
  // answers the message) or reach the closing menu (then "Q" quits it).
  RunResult Run(
      bool failing, const std::string& temporaryPath = "T:",
      const std::function<void(int)>& beforeArchive = [](int) {}) {
    Drives drives;
    drives.Map('A', tree.At("a"));
    drives.Map('C', tree.At("c"));
    drives.Map('T', tree.At("t"));
    return testing::RunAnsweringOneKey(drives, {archivePath_, "C:", temporaryPath, "CATALOG.TXT"},
                                       failing, beforeArchive);
  }

  // Runs `body` in a child with a private mount namespace; its exit status
  // comes back, kNoNamespace when no namespace could be had.
  static int InMountNamespace(const std::function<int()>& body) {
    const pid_t child = ::fork();
    if (child == 0) {
      if (::unshare(CLONE_NEWNS) != 0 ||
          ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        ::_exit(kNoNamespace);
      }
      ::_exit(body());
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  // Mounts a tmpfs of `kilobytes` over `relative`; false when not allowed.
  bool MountSmallDisk(const std::string& relative, int kilobytes) const {
    const std::string options = "size=" + std::to_string(kilobytes) + "k,mode=0777";
    return ::mount("tmpfs", tree.At(relative).c_str(), "tmpfs", 0, options.c_str()) == 0;
  }
  bool MakeReadOnly(const std::string& relative) const {
    return ::mount(nullptr, tree.At(relative).c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) ==
           0;
  }

  // Saves what the child must hand back (the catalogue on the tmpfs that
  // goes away with it, and the message) where the parent can read them.
  void HandBack(const RunResult& result) const {
    std::filesystem::copy_file(tree.At("c/CATALOG.TXT"), tree.At("catalogue.out"),
                               std::filesystem::copy_options::overwrite_existing);
    std::ofstream(tree.At("message.out")) << result.message << (result.ended ? "" : "|not ended");
  }

  std::string archivePath_ = "A:";

  bool TemporaryFilesLeft(const std::string& relative) const {
    return tree.Exists(relative + "/temp0.$$$") || tree.Exists(relative + "/temp1.$$$");
  }

  testing::TempTree tree;
};

TEST_F(FaultsTest, ACatalogueDiskThatFillsUpKeepsWhatItHadAndWholeArchivesOnly) {
  MakeDisk(40, 30);  // about 90 KB of catalogue lines for a 64 KB disk
  const int status = InMountNamespace([&] {
    if (!MountSmallDisk("c", 64)) return kNoNamespace;
    std::ofstream(tree.At("c/CATALOG.TXT"), std::ios::binary) << kOldLines;
    const RunResult result = Run(/*failing=*/true);
    HandBack(result);
    return TemporaryFilesLeft("t") ? 1 : 0;
  });
  if (status == kNoNamespace) GTEST_SKIP() << "no private mount namespace with tmpfs here";
  ASSERT_EQ(status, 0) << "temporary files left behind";
  EXPECT_EQ(tree.ReadFile("message.out"), "Cannot use C:\\CATALOG.TXT: No space left on device");
  const std::string catalogue = tree.ReadFile("catalogue.out");
  ASSERT_TRUE(catalogue.starts_with(kOldLines));
  const std::size_t lines = WholeLines(catalogue);
  EXPECT_GT(lines, 2u);
  EXPECT_EQ((lines - 2) % 30, 0u) << "an archive's lines went in only in part";
  EXPECT_LT(lines, 2u + 40 * 30);
}

TEST_F(FaultsTest, ReadOnlyPlacesAreNamedAndChangeNothing) {
  MakeDisk(3, 4);
  // A listing left in the read-only temporary directory by an earlier run
  // must not be taken for this disk's.
  const std::string staleListing =
      "\r\n Volume in drive A is OLD\r\n Directory of  A:\\\r\n\r\n"
      "DISK01   ARC        10   1-01-90  12:00a\r\n        1 File(s)  0 bytes free\r\n";
  struct Case {
    std::string readOnly;  // the directory made read-only
    std::string stale;     // the temp0.$$$ in it
    std::string message;
  } cases[] = {
      {"c", "", "Cannot use C:\\CATALOG.TXT: Read-only file system"},
      {"t", "", "Cannot use T:\\temp0.$$$: Read-only file system"},
      {"t", staleListing, "Cannot use T:\\temp0.$$$: Read-only file system"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.readOnly);
    std::ofstream(tree.At("c/CATALOG.TXT"), std::ios::binary) << kOldLines;
    const int status = InMountNamespace([&] {
      if (!MountSmallDisk(c.readOnly, 64)) return kNoNamespace;
      if (c.readOnly == "c") {
        std::ofstream(tree.At("c/CATALOG.TXT"), std::ios::binary) << kOldLines;
      }
      if (!c.stale.empty()) std::ofstream(tree.At("t/temp0.$$$"), std::ios::binary) << c.stale;
      if (!MakeReadOnly(c.readOnly)) return kNoNamespace;
      HandBack(Run(/*failing=*/true));
      return 0;
    });
    if (status == kNoNamespace) GTEST_SKIP() << "no private mount namespace with tmpfs here";
    ASSERT_EQ(status, 0) << "temporary files left behind";
    EXPECT_EQ(tree.ReadFile("message.out"), c.message);
    EXPECT_EQ(tree.ReadFile("catalogue.out"), kOldLines);
  }
}

// The archiver's listing of the second archive does not fit on the
// temporary disk; what of it was written is not read.
TEST_F(FaultsTest, ATemporaryDiskThatFillsUpStopsTheRunBeforeTheListingIsRead) {
  MakeDisk(1, 10);
  tree.WriteFile("a/DISK02.ARC", "");
  {
    Bytes bytes;
    for (int m = 1; m <= 200; ++m) {
      char name[32];
      std::snprintf(name, sizeof name, "BIG_%04d.TXT", m);
      Append(bytes, Member(name, 1));
    }
    Append(bytes, EndMarker());
    tree.WriteFile("a/DISK02.ARC", std::string(bytes.begin(), bytes.end()));
  }
  tree.WriteFile("c/CATALOG.TXT", kOldLines);
  const int status = InMountNamespace([&] {
    if (!MountSmallDisk("t", 8)) return kNoNamespace;
    const RunResult result = Run(/*failing=*/true);
    HandBack(result);
    return TemporaryFilesLeft("t") ? 1 : 0;
  });
  if (status == kNoNamespace) GTEST_SKIP() << "no private mount namespace with tmpfs here";
  ASSERT_EQ(status, 0) << "temporary files left behind";
  EXPECT_EQ(tree.ReadFile("message.out"), "Cannot use T:\\temp1.$$$: No space left on device");
  const std::string catalogue = tree.ReadFile("catalogue.out");
  ASSERT_TRUE(catalogue.starts_with(kOldLines));
  EXPECT_EQ(WholeLines(catalogue.substr(kOldLines.size())), 10u);
}

TEST_F(FaultsTest, AMissingTemporaryPathIsNamed) {
  MakeDisk(2, 3);
  tree.WriteFile("c/CATALOG.TXT", kOldLines);
  const RunResult result = Run(/*failing=*/true, "T:\\GONE");
  EXPECT_TRUE(result.ended);
  EXPECT_EQ(result.message, "Cannot use T:\\GONE\\temp0.$$$: No such file or directory");
  EXPECT_EQ(tree.ReadFile("c/CATALOG.TXT"), kOldLines);
  EXPECT_FALSE(TemporaryFilesLeft("t"));
}

// The catalogue is opened anew for every archive. One deleted between two
// archives, or put in the place of the one the run began with, is not
// written to: the run stops and says so, and no file is made in its place.
TEST_F(FaultsTest, ACatalogueDeletedOrReplacedMidRunStopsTheRun) {
  MakeDisk(4, 5);
  const struct {
    const char* what;
    std::string replacement;  // "": the file is only deleted
  } cases[] = {{"deleted", ""}, {"replaced", "REPLACED\r\n"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    tree.WriteFile("c/CATALOG.TXT", kOldLines);
    const RunResult result = Run(/*failing=*/true, "T:", [&](int archive) {
      if (archive != 3) return;
      std::filesystem::remove(tree.At("c/CATALOG.TXT"));
      if (!c.replacement.empty()) tree.WriteFile("c/CATALOG.TXT", c.replacement);
    });
    EXPECT_TRUE(result.ended);
    EXPECT_EQ(result.message,
              std::string("Cannot use C:\\CATALOG.TXT: ") + c.what + " during the run");
    EXPECT_EQ(tree.Exists("c/CATALOG.TXT"), !c.replacement.empty());
    if (!c.replacement.empty()) {
      EXPECT_EQ(tree.ReadFile("c/CATALOG.TXT"), c.replacement);
    }
    EXPECT_FALSE(TemporaryFilesLeft("t"));
  }
}

// Things that are no catalogue, a temporary file that cannot be deleted and
// an archive path that would redirect the command line: each is named, and
// the run ends without waiting on anything.
TEST_F(FaultsTest, OddFilesAndPathsAreNamed) {
  MakeDisk(2, 3);
  tree.MakeDirectory("a/X>Y");
  struct Case {
    const char* what;
    std::function<void()> prepare;
    std::string archivePath;
    std::string message;
  } cases[] = {
      {"a FIFO for a catalogue",
       [&] { ASSERT_EQ(::mkfifo(tree.At("c/CATALOG.TXT").c_str(), 0644), 0); },
       "A:", "Cannot use C:\\CATALOG.TXT: not a regular file"},
      {"a refused archive path", [] {}, "A:\\X>Y",
       "Cannot use A:\\X>Y: a path may not hold >, < or |"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(tree.At("c/CATALOG.TXT"));
    c.prepare();
    archivePath_ = c.archivePath;
    const RunResult result = Run(/*failing=*/true);
    EXPECT_TRUE(result.ended);
    EXPECT_EQ(result.message, c.message);
    EXPECT_FALSE(TemporaryFilesLeft("t"));
  }
  archivePath_ = "A:";

  // A directory where the listing was, after it has been read: it is not
  // the run's to delete, and is named and left alone.
  std::filesystem::remove(tree.At("c/CATALOG.TXT"));
  const RunResult result = Run(/*failing=*/true, "T:", [&](int archive) {
    if (archive != 1) return;
    std::filesystem::remove(tree.At("t/temp0.$$$"));
    tree.MakeDirectory("t/temp0.$$$/in");
  });
  EXPECT_TRUE(result.ended);
  EXPECT_EQ(result.message, "Cannot use T:\\temp0.$$$: replaced during the run");
  EXPECT_TRUE(tree.Exists("t/temp0.$$$/in"));
  EXPECT_EQ(WholeLines(tree.ReadFile("c/CATALOG.TXT")), 6u);
  EXPECT_FALSE(tree.Exists("t/temp1.$$$"));
}

}  // namespace
}  // namespace mirnovet
