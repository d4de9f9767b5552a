// The real binary interrupted in the middle of a long cataloguing run:
// killed outright, ended by a signal, resized and suspended. The catalogue
// keeps whole lines, the temporary files go, the terminal comes back.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <regex>
#include <string>
#include <string_view>
#include <thread>

#include "catalogue/catalogue_file.h"
#include "platform/files/host_file_system.h"
#include "support/arc_bytes.h"
#include "support/crlf_lines.h"
#include "support/temp_tree.h"
#include "support/tmux_session.h"

namespace mirnovet::testing {
namespace {

constexpr const char* kBinary = MIRNOVET_BINARY;
constexpr int kArchives = 1000;
constexpr int kMembers = 30;
constexpr std::uintmax_t kArchiveBytes = kMembers * 74;  // 72 characters and CR LF a line

// The size of the file at `path`; 0 when there is none.
std::uintmax_t FileSize(const std::string& path) {
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(path, error);
  return error ? 0 : size;
}

// Waits until the file at `path` holds at least `bytes`; false after ten
// seconds.
bool WaitForSize(const std::string& path, std::uintmax_t bytes) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (FileSize(path) < bytes) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
  return true;
}

// The state letter of process `pid` from /proc ('T' when stopped); '?'
// when it is gone.
char ProcessState(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return '?';
  // The command name in parentheses may hold blanks; the state follows it.
  const std::size_t close = line.rfind(')');
  return close == std::string::npos || close + 2 >= line.size() ? '?' : line[close + 2];
}

// Stops `pid` and waits until the kernel has stopped it; false when it is
// gone or does not stop within ten seconds.
bool Stop(pid_t pid) {
  if (::kill(pid, SIGSTOP) != 0) return false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (ProcessState(pid) != 'T') {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(20));
  }
  return true;
}

// Waits `time` without giving up the processor: a sleeping test can be woken
// far later than asked on a busy machine, long after the moment it meant.
void SpinFor(std::chrono::microseconds time) {
  const auto end = std::chrono::steady_clock::now() + time;
  while (std::chrono::steady_clock::now() < end) {
  }
}

// Lets `pid` run in short bursts, stopped between them, until the file at
// `path` holds at least `bytes`, and leaves it stopped there. The file is
// only looked at while the program stands still, so however busy the
// machine is, the program is held within a burst of the size asked for; a
// burst that moves nothing is doubled (the program may not have been given
// a processor in it). False when the program does not get there within
// ten seconds of bursts.
bool HoldAtSize(pid_t pid, const std::string& path, std::uintmax_t bytes) {
  if (!Stop(pid)) return false;
  auto burst = std::chrono::microseconds(20);
  std::uintmax_t size = FileSize(path);
  for (auto spent = std::chrono::microseconds(0); size < bytes; spent += burst) {
    if (spent > std::chrono::seconds(10)) return false;
    ::kill(pid, SIGCONT);
    std::this_thread::sleep_for(burst);
    if (!Stop(pid)) return false;
    const std::uintmax_t now = FileSize(path);
    burst = now == size ? std::min(burst * 2, std::chrono::microseconds(2000))
                        : std::chrono::microseconds(20);
    size = now;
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

  // Starts the run from the main menu and holds it once it has catalogued
  // a tenth of the disk; the program is left stopped.
  void HoldMidRun(TmuxSession& tmux) const {
    ASSERT_TRUE(tmux.WaitForText("MIRNOVET 2.0"));
    const pid_t program = tmux.ProgramPid();
    const std::string path = tree.At("c/CATALOG.TXT");
    const std::uintmax_t before = FileSize(path);
    tmux.SendKeys({"G"});
    ASSERT_TRUE(HoldAtSize(program, path, before + kArchives / 10 * kArchiveBytes));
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

// A note typed by hand at the catalogue's end, without a line end, as a
// user appends one between two runs.
void AppendTypedNote(const std::string& path, std::string_view note) {
  std::ofstream(path, std::ios::binary | std::ios::app) << note;
}

// The notes typed between kills, in turn.
constexpr std::string_view kTypedNotes[] = {"my note", "checked 3/1",
                                            "NOTE.TXT    , disk 7 was bad"};

// After a kill, the catalogue mended as the next run mends it must be the
// one before the kill followed by whole archives of whole lines only;
// gives the mended catalogue.
std::string MendedAfterKill(const std::string& path, const std::string& before,
                            std::size_t& archivesAdded) {
  std::string error;
  EXPECT_TRUE(MendCatalogueEnd(HostFileSystem(), path, error)) << error;
  std::ifstream in(path, std::ios::binary);
  const std::string mended{std::istreambuf_iterator<char>(in), {}};
  EXPECT_EQ(mended.substr(0, before.size()), before) << "what was there before was changed";
  archivesAdded = WholeArchives(std::string_view(mended).substr(before.size()));
  return mended;
}

// Each kill strikes at its own moment of the run: the run is held once the
// catalogue has grown past a random number of archives, then let go for a
// random fraction of a millisecond (seeded, so that a failure can be
// repeated; the test spins through it rather than sleep), and killed. A
// kill can cut an archive's write at a page boundary; the next run's
// mending takes the file back to where that archive began, so after it the
// catalogue is the one before the kill followed by whole archives only,
// whenever the kill struck. Between some kills a note is typed at the end
// without a line end: it is kept byte for byte and ended. A run that a busy
// machine let finish within that fraction is no kill mid-run: its catalogue
// is checked all the same, and the kill is tried again, a few times at most.
TEST_F(InterruptedRunTest, KillsAtRandomMomentsLeaveOnlyWholeArchives) {
  constexpr int kKills = 40;
  // A miss costs only time (its catalogue is checked all the same); the
  // hold is taken in the run's first half, so that a poller the machine
  // kept waiting still finds the run going as a rule.
  constexpr int kMissesAllowed = kKills;
  std::mt19937 generator(20240501);
  std::uniform_int_distribution<int> archivesFirst(0, kArchives / 2);
  std::uniform_int_distribution<int> extraMicroseconds(0, 500);
  const std::string path = tree.At("c/CATALOG.TXT");
  std::string before;
  int misses = 0;
  for (int kill = 0; kill < kKills;) {
    const int archives = archivesFirst(generator);
    const int microseconds = extraMicroseconds(generator);
    SCOPED_TRACE("kill " + std::to_string(kill) + " after " + std::to_string(archives) +
                 " archives and " + std::to_string(microseconds) + " us");
    TmuxSession tmux(Options());
    ASSERT_TRUE(tmux.WaitForText("MIRNOVET 2.0"));
    const pid_t program = tmux.ProgramPid();
    tmux.SendKeys({"G"});
    const std::uintmax_t target = before.size() + archives * kArchiveBytes;
    ASSERT_TRUE(HoldAtSize(program, path, target)) << "the run did not get that far";
    ::kill(program, SIGCONT);
    SpinFor(std::chrono::microseconds(microseconds));
    ::kill(program, SIGKILL);
    ASSERT_EQ(tmux.WaitForExit(), 128 + SIGKILL);
    std::size_t archivesAdded = 0;
    before = MendedAfterKill(path, before, archivesAdded);
    if (HasFailure()) return;
    if (archivesAdded < std::size_t{kArchives}) {
      ++kill;
    } else {
      ASSERT_LT(++misses, kMissesAllowed) << "the runs kept ending before the kill";
    }
    if (kill % 4 == 1) {
      const std::string_view note = kTypedNotes[kill % std::size(kTypedNotes)];
      AppendTypedNote(path, note);
      before += std::string(note) + "\r\n";  // as the next run ends it
    }
  }
}

// The same of batch runs, each over the whole disk and killed at a random
// moment from its start (the check does not depend on when it struck): the
// catalogue keeps what was there, and each killed run leaves whole
// archives of whole lines after it, in their order, once mended.
TEST_F(InterruptedRunTest, KillsOfBatchRunsLeaveOnlyWholeArchives) {
  constexpr int kKills = 60;
  std::mt19937 generator(20270102);
  std::uniform_int_distribution<int> microseconds(0, 15000);
  const std::string path = tree.At("c/CATALOG.TXT");
  std::string before;
  std::size_t cutMidWay = 0;
  for (int kill = 0; kill < kKills; ++kill) {
    SCOPED_TRACE("batch kill " + std::to_string(kill));
    const pid_t run = ::fork();
    ASSERT_GE(run, 0);
    if (run == 0) {
      ::setenv("MIRNOVET_LABEL_A", "KILLS", 1);
      ::execl(kBinary, kBinary, "--batch", "-q", "-o", path.c_str(), tree.At("a").c_str(),
              static_cast<char*>(nullptr));
      ::_exit(127);
    }
    SpinFor(std::chrono::microseconds(microseconds(generator)));
    ::kill(run, SIGKILL);
    int status = 0;
    ::waitpid(run, &status, 0);
    const std::uintmax_t size = FileSize(path);
    if (size > 0 && tree.ReadFile("c/CATALOG.TXT").ends_with("\r\n") == false) ++cutMidWay;
    std::size_t archivesAdded = 0;
    before = MendedAfterKill(path, before, archivesAdded);
    if (HasFailure()) return;
    if (kill % 5 == 2) {
      const std::string_view note = kTypedNotes[kill % std::size(kTypedNotes)];
      AppendTypedNote(path, note);
      before += std::string(note) + "\r\n";
    }
  }
  RecordProperty("killsThatCutALine", static_cast<int>(cutMidWay));
}

// Each signal comes while the run is held mid-run, so it is taken the
// moment the run goes on.
TEST_F(InterruptedRunTest, SignalsMidRunRestoreTheTerminalAndRemoveTemporaryFiles) {
  for (const int signalNumber : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(signalNumber);
    TmuxSession tmux(Options());
    HoldMidRun(tmux);
    tmux.Signal(signalNumber);
    tmux.Signal(SIGCONT);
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
    HoldMidRun(tmux);
    tmux.Resize(60, 20);
    tmux.Signal(SIGCONT);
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
