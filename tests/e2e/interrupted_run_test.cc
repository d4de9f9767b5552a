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

#include "support/arc_bytes.h"
#include "support/temp_tree.h"
#include "support/tmux_session.h"

namespace mirnovet::testing {
namespace {

constexpr const char* kBinary = MIRNOVET_BINARY;
constexpr int kArchives = 1000;
constexpr int kMembers = 30;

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

  // Starts the run from the main menu and waits until it has begun.
  static void StartRun(TmuxSession& tmux) {
    ASSERT_TRUE(tmux.WaitForText("MIRNOVET 2.0"));
    tmux.SendKeys({"G"});
    ASSERT_TRUE(tmux.WaitForText("Cataloging archives..."));
  }

  bool TemporaryFilesLeft() const {
    return tree.Exists("c/temp0.$$$") || tree.Exists("c/temp1.$$$");
  }

  TempTree tree;
};

// Checks that `lines` are whole archives of whole lines: every line ends in
// CR LF and has the catalogue line's shape, and the lines come in runs of
// one archive's members in order. Gives the number of archives.
std::size_t WholeArchives(std::string_view lines) {
  static const std::regex kLine(
      "M([0-9]{2})\\.TXT     , (K[0-9]{4}), KILLS,        14,       7,   50, "
      "03-05-91, 14:07:22");
  std::size_t count = 0;
  std::string archive;
  while (!lines.empty()) {
    const std::size_t end = lines.find("\r\n");
    if (end == std::string::npos) {
      ADD_FAILURE() << "torn last line: " << lines;
      return 0;
    }
    const std::string line(lines.substr(0, end));
    lines.remove_prefix(end + 2);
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
  EXPECT_EQ(count % kMembers, 0u) << "the last archive's lines are not whole";
  return count / kMembers;
}

// Each kill strikes at its own moment after the run was started (seeded, so
// that a failure can be repeated). The catalogue grows from kill to kill:
// what one killed run left is never changed by the next, and each adds
// whole archives only.
TEST_F(InterruptedRunTest, KillsAtRandomMomentsLeaveOnlyWholeLines) {
  std::mt19937 generator(20240501);
  std::uniform_int_distribution<int> delay(0, 300);  // about the run's length
  std::string before;
  int midRun = 0;
  for (int kill = 0; kill < 20; ++kill) {
    const int milliseconds = delay(generator);
    SCOPED_TRACE("kill " + std::to_string(kill) + " after " + std::to_string(milliseconds) + " ms");
    TmuxSession tmux(Options());
    ASSERT_TRUE(tmux.WaitForText("MIRNOVET 2.0"));
    tmux.SendKeys({"G"});
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    tmux.Signal(SIGKILL);
    ASSERT_EQ(tmux.WaitForExit(), 128 + SIGKILL);
    const std::string catalogue =
        tree.Exists("c/CATALOG.TXT") ? tree.ReadFile("c/CATALOG.TXT") : "";
    ASSERT_EQ(catalogue.substr(0, before.size()), before);
    const std::size_t added = WholeArchives(std::string_view(catalogue).substr(before.size()));
    if (HasFailure()) return;
    if (added > 0 && added < kArchives) ++midRun;
    before = catalogue;
  }
  // The kills are meant to strike in the middle of a run; most did.
  EXPECT_GE(midRun, 10);
}

TEST_F(InterruptedRunTest, SignalsMidRunRestoreTheTerminalAndRemoveTemporaryFiles) {
  for (const int signalNumber : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(signalNumber);
    TmuxSession tmux(Options());
    StartRun(tmux);
    ASSERT_TRUE(tmux.WaitUntil([&] { return tree.Exists("c/CATALOG.TXT"); }));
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
