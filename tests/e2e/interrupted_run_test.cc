// The real binary interrupted in the middle of a long cataloguing run:
// killed outright, ended by a signal, resized and suspended. The catalogue
// keeps whole lines, the temporary files go, the terminal comes back.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <regex>
#include <string>
#include <string_view>
#include <thread>

#include "catalogue/catalogue_file.h"
#include "support/arc_bytes.h"
#include "support/crlf_lines.h"
#include "support/temp_tree.h"
#include "support/tmux_session.h"

namespace mirnovet::testing {
namespace {

constexpr const char* kBinary = MIRNOVET_BINARY;
constexpr int kArchives = 1000;
constexpr int kMembers = 30;
constexpr std::size_t kPageSize = 4096;

// The size of the file at `path`; 0 when there is none.
std::uintmax_t FileSize(const std::string& path) {
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(path, error);
  return error ? 0 : size;
}

// Waits, polling finely (a whole run takes a fraction of a second), until
// the file at `path` holds at least `bytes`; false after ten seconds.
bool WaitForSize(const std::string& path, std::uintmax_t bytes) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (FileSize(path) < bytes) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
  return true;
}

// A disk of kArchives archives of kMembers members each in a/, and an empty
// catalogue directory c/ that is also the working (and so temporary) path.
class InterruptedRunTest : public ::testing::Test {
 protected:
  InterruptedRunTest() {
    for (int a = 1; a <= kArchives; ++a) {
      Bytes bytes;
      for (int m = 1; m <= kMembers; ++m) {
        char name[32];
        std::snprintf(name, sizeof name, "M%02d.TXT", m);
        Append(bytes, Member(name, 7));
      }
      Append(bytes, EndMarker());
      char archive[32];
      std::snprintf(archive, sizeof archive, "a/K%04d.ARC", a);
      tree.WriteFile(archive, std::string(bytes.begin(), bytes.end()));
    }
    tree.MakeDirectory("c");
  }

  TmuxOptions Options(std::vector<std::string> command = {kBinary}) const {
    return {.command = std::move(command),
            .environment = {"MIRNOVET_DRIVE_A=" + tree.At("a"), "MIRNOVET_DRIVE_C=" + tree.At("c"),
                            "MIRNOVET_LABEL_A=KILLS"},
            .workingDirectory = tree.At("c")};
  }

  // Starts the run from the main menu and waits until it has catalogued
  // its first archive.
  void StartRun(TmuxSession& tmux) const {
    ASSERT_TRUE(tmux.WaitForText("MIRNOVET 2.0"));
    const std::uintmax_t before = FileSize(tree.At("c/CATALOG.TXT"));
    tmux.SendKeys({"G"});
    ASSERT_TRUE(WaitForSize(tree.At("c/CATALOG.TXT"), before + 1));
  }

  bool TemporaryFilesLeft() const {
    return tree.Exists("c/temp0.$$$") || tree.Exists("c/temp1.$$$");
  }

  TempTree tree;
};

// Checks that `lines` are whole archives of whole lines: every line ends in
// CR LF and has the catalogue line's shape, and the lines come in runs of
// one archive's members in order. Gives the number of archives. With
// `lastMayBeCut` the last archive may lack its last lines.
std::size_t WholeArchives(std::string_view lines, bool lastMayBeCut = false) {
  static const std::regex kLine(
      "M([0-9]{2})\\.TXT     , (K[0-9]{4}), KILLS,        14,       7,   50, "
      "03-05-91, 14:07:22");
  std::size_t count = 0;
  std::string archive;
  for (const std::string& line : CrLfLines(lines)) {
    std::smatch match;
    if (!std::regex_match(line, match, kLine)) {
      ADD_FAILURE() << "line out of shape: " << line;
      return 0;
    }
    const std::size_t member = count % kMembers;
    if (member == 0) archive = match[2];
    if (std::stoul(match[1]) != member + 1 || match[2] != archive) {
      ADD_FAILURE() << "an archive's lines are not whole before: " << line;
      return 0;
    }
    ++count;
  }
  if (!lastMayBeCut) {
    EXPECT_EQ(count % kMembers, 0u) << "the last archive's lines are not whole";
  }
  return count / kMembers;
}

// Each kill strikes at its own moment of the run: when the catalogue has
// grown past a random number of archives, plus a random fraction of a
// millisecond (seeded, so that a failure can be repeated). The catalogue
// grows from kill to kill: what one killed run left is never changed by the
// next, and each adds whole archives only.
//
// One tear is known and allowed: Linux stops a write to a file at a page
// boundary when the writer is killed, so an archive's lines written in one
// write can be cut there (the file then ends exactly at a multiple of 4096
// bytes). A cut anywhere else fails the test. The next run removes such a
// piece before it appends, so each killed run's catalogue must begin with
// the one before it less its cut-off piece, and the last is mended here.
TEST_F(InterruptedRunTest, KillsAtRandomMomentsLeaveOnlyWholeLines) {
  constexpr std::uintmax_t kArchiveBytes = kMembers * 74;  // 72 characters and CR LF
  std::mt19937 generator(20240501);
  std::uniform_int_distribution<int> archivesFirst(0, kArchives * 9 / 10);
  std::uniform_int_distribution<int> extraMicroseconds(0, 500);
  const std::string path = tree.At("c/CATALOG.TXT");
  std::string before;
  for (int kill = 0; kill < 20; ++kill) {
    const int archives = archivesFirst(generator);
    const int microseconds = extraMicroseconds(generator);
    SCOPED_TRACE("kill " + std::to_string(kill) + " after " + std::to_string(archives) +
                 " archives and " + std::to_string(microseconds) + " us");
    TmuxSession tmux(Options());
    ASSERT_TRUE(tmux.WaitForText("MIRNOVET 2.0"));
    const pid_t program = tmux.ProgramPid();
    tmux.SendKeys({"G"});
    const std::uintmax_t target = before.size() + archives * kArchiveBytes;
    ASSERT_TRUE(WaitForSize(path, target)) << "the run did not get that far";
    std::this_thread::sleep_for(std::chrono::microseconds(microseconds));
    ::kill(program, SIGKILL);
    ASSERT_EQ(tmux.WaitForExit(), 128 + SIGKILL);
    const std::string catalogue =
        tree.Exists("c/CATALOG.TXT") ? tree.ReadFile("c/CATALOG.TXT") : "";
    ASSERT_EQ(catalogue.substr(0, before.size()), before);
    std::string_view added = std::string_view(catalogue).substr(before.size());
    const bool cutAtPage = !added.empty() && catalogue.size() % kPageSize == 0;
    if (cutAtPage) {  // what the kernel cut goes; the rest must be whole
      const std::size_t lastEnd = added.rfind("\r\n");
      added = lastEnd == std::string_view::npos ? std::string_view{} : added.substr(0, lastEnd + 2);
    }
    const std::size_t archivesAdded = WholeArchives(added, cutAtPage);
    if (HasFailure()) return;
    EXPECT_LT(archivesAdded, std::size_t{kArchives}) << "the run had ended before the kill";
    before = catalogue.substr(0, before.size() + added.size());
  }
  std::string error;
  ASSERT_TRUE(MendCatalogueEnd(path, error)) << error;
  EXPECT_EQ(tree.ReadFile("c/CATALOG.TXT"), before);
}

TEST_F(InterruptedRunTest, SignalsMidRunRestoreTheTerminalAndRemoveTemporaryFiles) {
  for (const int signalNumber : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(signalNumber);
    TmuxSession tmux(Options());
    StartRun(tmux);
    tmux.Signal(signalNumber);
    EXPECT_EQ(tmux.WaitForExit(), 128 + signalNumber);
    EXPECT_EQ(tmux.Query("#{alternate_on}#{keypad_cursor_flag}"), "00");
    EXPECT_FALSE(TemporaryFilesLeft());
    EXPECT_LT(WholeArchives(tree.ReadFile("c/CATALOG.TXT")), std::size_t{kArchives});
    std::filesystem::remove(tree.At("c/CATALOG.TXT"));
  }
}

// The run's closing screen, whatever happened to the terminal on the way.
class InterruptedRunScreenTest : public InterruptedRunTest {
 protected:
  std::string ClosingScreen(TmuxSession& tmux) {
    EXPECT_TRUE(tmux.WaitForText("Continue", std::chrono::seconds(30)));
    return tmux.Capture();
  }
};

TEST_F(InterruptedRunScreenTest, AResizeOrSuspensionMidRunLeavesTheScreenWhole) {
  std::string undisturbed;
  {
    TmuxSession tmux(Options());
    StartRun(tmux);
    undisturbed = ClosingScreen(tmux);
    ASSERT_EQ(WholeArchives(tree.ReadFile("c/CATALOG.TXT")), std::size_t{kArchives});
  }
  ASSERT_TRUE(undisturbed.find("   M30.TXT") != std::string::npos) << undisturbed;
  std::filesystem::remove(tree.At("c/CATALOG.TXT"));
  {
    SCOPED_TRACE("resized");
    TmuxSession tmux(Options());
    StartRun(tmux);
    tmux.Resize(60, 20);
    ASSERT_TRUE(tmux.WaitForText("Mirnovet needs a terminal of at least 80 x 25 characters"));
    tmux.Resize(80, 25);
    EXPECT_EQ(ClosingScreen(tmux), undisturbed);
    EXPECT_EQ(WholeArchives(tree.ReadFile("c/CATALOG.TXT")), std::size_t{kArchives});
  }
  std::filesystem::remove(tree.At("c/CATALOG.TXT"));
  {
    SCOPED_TRACE("suspended");
    // Job control needs a shell that has it; this one waits for Enter
    // between the suspension and `fg`.
    const std::string script = std::string(kBinary) + "; echo \"suspended $?\"; read line; fg";
    TmuxSession tmux(Options({"bash", "--norc", "--noprofile", "-m", "-c", script}));
    StartRun(tmux);
    tmux.SendKeys({"C-z"});
    ASSERT_TRUE(tmux.WaitForText("suspended 148")) << tmux.Capture();
    EXPECT_EQ(tmux.Query("#{alternate_on}"), "0");
    tmux.SendKeys({"Enter"});
    EXPECT_EQ(ClosingScreen(tmux), undisturbed);
    EXPECT_EQ(WholeArchives(tree.ReadFile("c/CATALOG.TXT")), std::size_t{kArchives});
  }
}

}  // namespace
}  // namespace mirnovet::testing
