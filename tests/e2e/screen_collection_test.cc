// The real program on the screen with the collection's database (--db):
// disks a batch run recorded are passed by on the screen and the other way
// round, --again and a changed disk are catalogued anew, a run killed in
// the middle of a disk is resumed, and the export stays the catalogue's
// bytes throughout.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "support/arc_corpus.h"
#include "support/crlf_lines.h"
#include "support/disk_images.h"
#include "support/e2e_program.h"
#include "support/run_command.h"
#include "support/temp_tree.h"

namespace mirnovet::testing {
namespace {

CommandResult Mirnovet(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), kMirnovetBinary);
  return RunCommand(arguments, {"TZ=UTC"});
}

std::uintmax_t FileSize(const std::string& path) {
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(path, error);
  return error ? 0 : size;
}

// The number of rows `sql` counts in the database at `path`; -1 when it
// cannot be asked.
long long Count(const std::string& path, const std::string& sql) {
  sqlite3* connection = nullptr;
  long long count = -1;
  if (sqlite3_open_v2(path.c_str(), &connection, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(connection, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW) {
      count = sqlite3_column_int64(statement, 0);
    }
    sqlite3_finalize(statement);
  }
  sqlite3_close(connection);
  return count;
}

// The window's frame row with a title, as tmux shows it.
std::string TitledFrame(const std::string& title) {
  const std::string shown = title.empty() ? "" : "[" + title + "]";
  return "┌" + shown + Repeat("─", 24 - static_cast<int>(shown.size())) + "┐";
}

// Two disks of archives made by arc, a directory and a FAT floppy, and a
// catalogue directory, which the program runs in, with the database.
class ScreenCollectionTest : public ::testing::Test {
 protected:
  ScreenCollectionTest() {
    disks_.MakeDirectory("one");
    MakeArcArchive(disks_.At("one/A.ARC"), {{"A.TXT", "alpha", "1991-03-05 14:07:22"},
                                            {"B.TXT", "beta", "1991-03-05 14:07:22"}});
    MakeArcArchive(disks_.At("one/B.ARC"), {{"C.TXT", "gamma", "1992-07-01 09:00:00"}});
    disks_.MakeDirectory("two");
    MakeArcArchive(disks_.At("two/D.ARC"), {{"D.TXT", "delta", "1993-01-02 03:04:06"}});
    MakeFatImage(disks_.At("two.img"), disks_.At("two"), {12, 1440, "", 0});
  }

  std::string Db() const { return work_.At("c.db"); }
  std::string Catalogue() const {
    return work_.Exists("CATALOG.TXT") ? work_.ReadFile("CATALOG.TXT") : "";
  }
  std::vector<std::string> Disks() const { return {disks_.At("one"), disks_.At("two.img")}; }

  // --batch with --db into the program's catalogue, on `disks`.
  CommandResult Batch(const std::vector<std::string>& disks) const {
    std::vector<std::string> arguments = {"--batch", "--db", Db(), "-o", work_.At("CATALOG.TXT")};
    arguments.insert(arguments.end(), disks.begin(), disks.end());
    return Mirnovet(arguments);
  }

  std::string Exported() const { return Mirnovet({"--db", Db(), "--export", "-"}).output; }

  TmuxOptions Screen(const std::vector<std::string>& options,
                     const std::vector<std::string>& disks) const {
    TmuxOptions screen = ProgramOptions(kMirnovetBinary, work_.path());
    screen.command.insert(screen.command.end(), {"--db", Db()});
    screen.command.insert(screen.command.end(), options.begin(), options.end());
    screen.command.insert(screen.command.end(), disks.begin(), disks.end());
    return screen;
  }

  // Go on the first of `disks` and Continue on each next one, then Quit
  // and the program's end: the screen at each disk's closing menu.
  std::vector<std::string> CatalogueOnScreen(const std::vector<std::string>& disks,
                                             const std::vector<std::string>& options = {}) const {
    TmuxSession tmux(Screen(options, disks));
    std::vector<std::string> windows;
    if (!WaitForRow(tmux, 4, "Change configuration")) {
      ADD_FAILURE() << tmux.Capture();
      return windows;
    }
    tmux.SendKeys({"G"});
    for (const std::string& disk : disks) {
      const std::string title = std::filesystem::path(disk).filename().string();
      if (!tmux.WaitUntil([&] {
            return PaneRow(tmux, 3) == "Continue  Quit" &&
                   CaptureGrid(tmux).Text(6, 54, 26) == TitledFrame(title);
          })) {
        ADD_FAILURE() << tmux.Capture();
        return windows;
      }
      windows.push_back(tmux.Capture());
      tmux.SendKeys({disk == disks.back() ? "Q" : "C"});
    }
    EXPECT_TRUE(WaitForRow(tmux, 4, "List archives in archive path")) << tmux.Capture();
    EXPECT_EQ(QuitProgram(tmux), 0);
    return windows;
  }

  // Rows of the catalogue lines kept whole: lines a member's row rebuilds
  // are not.
  long long WholeLines() const { return Count(Db(), "SELECT count(*) FROM catalogue_lines"); }

  TempTree disks_, work_;
};

constexpr const char* kPassedBy[] = {"Skipped: recorded whole", "and unchanged"};

bool Says(const std::string& window, std::initializer_list<const char*> texts) {
  for (const char* text : texts) {
    if (window.find(text) == std::string::npos) return false;
  }
  return true;
}

TEST_F(ScreenCollectionTest, BatchAndTheScreenPassByEachOthersDisks) {
  const CommandResult first = Batch({disks_.At("one")});
  ASSERT_EQ(first.exitStatus, 0) << first.error;
  const std::string batchLines = Catalogue();
  ASSERT_EQ(CrLfLines(batchLines).size(), 3u);

  // The directory batch read is passed by; the floppy is catalogued.
  const std::vector<std::string> windows = CatalogueOnScreen(Disks());
  ASSERT_EQ(windows.size(), 2u);
  EXPECT_TRUE(Says(windows[0], {kPassedBy[0], kPassedBy[1]})) << windows[0];
  EXPECT_FALSE(Says(windows[0], {"Archive:"})) << windows[0];
  EXPECT_TRUE(Says(windows[1], {"Archive: D", "D.TXT"})) << windows[1];
  EXPECT_FALSE(Says(windows[1], {kPassedBy[0]})) << windows[1];
  const std::string both = Catalogue();
  ASSERT_EQ(both.substr(0, batchLines.size()), batchLines);
  ASSERT_EQ(CrLfLines(both).size(), 4u);
  EXPECT_NE(both.find("D.TXT       , D,"), std::string::npos) << both;

  // The floppy the screen read is passed by in batch, and both disks by
  // the screen.
  const CommandResult second = Batch(Disks());
  EXPECT_EQ(second.exitStatus, 0) << second.error;
  EXPECT_NE(second.error.find("2 disks skipped"), std::string::npos) << second.error;
  for (const std::string& window : CatalogueOnScreen(Disks())) {
    EXPECT_TRUE(Says(window, {kPassedBy[0], kPassedBy[1]})) << window;
  }
  EXPECT_EQ(Catalogue(), both);
  EXPECT_EQ(Exported(), both);
  // The screen's lines are kept as batch keeps them: rebuilt from rows.
  EXPECT_EQ(WholeLines(), 0);
  EXPECT_EQ(Count(Db(), "SELECT count(*) FROM disks WHERE whole = 1"), 2);
}

// What a run on the screen makes of a disk it recorded before: a table of
// what is done between the runs, what the window says and whether the
// disk's lines are written again.
TEST_F(ScreenCollectionTest, AgainAndAChangedDiskAreCataloguedAnewTheirRowsReplaced) {
  struct Case {
    const char* name;
    std::function<void(const TempTree&)> between;
    std::vector<std::string> options;
    std::vector<const char*> says;
    bool written;
  };
  const Case cases[] = {
      {"unchanged", [](const TempTree&) {}, {}, {kPassedBy[0], kPassedBy[1]}, false},
      {"--again", [](const TempTree&) {}, {"--again"}, {"Archive: A", "Archive: B"}, true},
      {"an archive touched",
       [](const TempTree& disks) { disks.SetTime("one/B.ARC", "2001-01-01 10:00"); },
       {},
       {"Changed since recorded:", "catalogued again", "Archive: A"},
       true},
  };
  ASSERT_EQ(CatalogueOnScreen({disks_.At("one")}).size(), 1u);
  const std::string lines = Catalogue();
  ASSERT_EQ(CrLfLines(lines).size(), 3u);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string before = Catalogue();
    c.between(disks_);
    const std::vector<std::string> windows = CatalogueOnScreen({disks_.At("one")}, c.options);
    ASSERT_EQ(windows.size(), 1u);
    for (const char* text : c.says) EXPECT_TRUE(Says(windows[0], {text})) << windows[0];
    EXPECT_EQ(Catalogue(), c.written ? before + lines : before);
    // The collection holds the disk once, as its last reading gave it.
    EXPECT_EQ(Exported(), lines);
    EXPECT_EQ(Count(Db(), "SELECT count(*) FROM members"), 3);
    EXPECT_EQ(Count(Db(), "SELECT count(*) FROM disks WHERE whole = 1"), 1);
  }
}

// A disk of many archives, and the kills of runs on it, on the screen and
// in batch by turns: each is killed once the catalogue reaches a size drawn
// at random, and each run after it resumes the disk, whichever began it.
class ScreenKilledRunTest : public ::testing::Test {
 protected:
  static constexpr int kArchives = 150;
  static constexpr int kMembers = 8;

  ScreenKilledRunTest() {
    std::vector<ArcMember> members;
    for (int i = 0; i < kMembers; ++i) {
      members.push_back(
          {"M" + std::to_string(i) + ".TXT", std::string(40 + i, 'm'), "1994-05-06 07:08:10"});
    }
    MakeArcArchive(disks_.At("template.arc"), members);
    disks_.MakeDirectory("disk");
    for (int a = 0; a < kArchives; ++a) {
      std::filesystem::copy_file(disks_.At("template.arc"),
                                 disks_.At("disk/K" + std::to_string(1000 + a) + ".ARC"));
    }
  }

  TmuxOptions Screen() const {
    TmuxOptions screen = ProgramOptions(kMirnovetBinary, work_.path());
    screen.command.insert(screen.command.end(), {"--db", work_.At("c.db"), disks_.At("disk")});
    return screen;
  }

  // The same disk in batch, into the same catalogue and database, in a
  // pane of its own so that it is killed as the screen is. It stops itself
  // before it starts: it would be through the disk before it could be
  // held.
  TmuxOptions Batch() const {
    TmuxOptions batch = ProgramOptions("sh", work_.path());
    batch.command.insert(
        batch.command.end(),
        {"-c", "kill -STOP $$; exec \"$0\" \"$@\"", kMirnovetBinary, "--batch", "-q", "--db",
         work_.At("c.db"), "-o", work_.At("CATALOG.TXT"), disks_.At("disk")});
    return batch;
  }

  std::string Catalogue() const { return work_.ReadFile("CATALOG.TXT"); }
  // Whether the disk was begun and not ended: a run on it resumes it.
  bool Unfinished() const {
    return Count(work_.At("c.db"), "SELECT count(*) FROM unfinished_disks") == 1;
  }

  TempTree disks_, work_;
};

// The state letter of process `pid` ('T' when stopped); '?' when it is
// gone.
char ProcessState(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return '?';
  const std::size_t close = line.rfind(')');
  return close == std::string::npos || close + 2 >= line.size() ? '?' : line[close + 2];
}

// Stops `pid` and waits until the kernel has; false when it is gone or
// does not stop within ten seconds.
bool Stop(pid_t pid) {
  if (::kill(pid, SIGSTOP) != 0) return false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (ProcessState(pid) != 'T') {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(20));
  }
  return true;
}

// Lets `pid` run in short bursts, stopped between them, until the file at
// `path` holds at least `bytes`, and leaves it stopped there. The file is
// looked at only while the program stands still, so however busy the
// machine, it is held within a burst of the size asked for; a burst that
// moves nothing is doubled. False when it does not get there within ten
// seconds of bursts.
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

TEST_F(ScreenKilledRunTest, KilledMidDiskOnTheScreenOrInBatchEachArchiveIsWrittenOnce) {
  const CommandResult whole =
      RunCommand({kMirnovetBinary, "--batch", "-q", "-o", work_.At("whole.txt"), disks_.At("disk")},
                 {"TZ=UTC"});
  ASSERT_EQ(whole.exitStatus, 0) << whole.error;
  const std::string expected = work_.ReadFile("whole.txt");
  ASSERT_EQ(CrLfLines(expected).size(), std::size_t{kArchives} * kMembers);

  std::mt19937 random(std::random_device{}());
  const std::string catalogue = work_.At("CATALOG.TXT");
  // The kills fall in the disk's first three quarters, so that a run let
  // go on longer than meant (a burst oversleeps on a busy machine) seldom
  // reaches its end; one that does ends the kills.
  const std::uintmax_t ceiling = expected.size() * 3 / 4;
  for (int kill = 0; kill < 4; ++kill) {
    const bool onScreen = kill % 2 == 0;
    SCOPED_TRACE(std::to_string(kill) + (onScreen ? " on the screen" : " in batch"));
    const std::uintmax_t before = FileSize(catalogue);
    if (before >= ceiling || (kill > 0 && !Unfinished())) break;
    const std::uintmax_t target =
        before + 1 +
        std::uniform_int_distribution<std::uintmax_t>(0, (ceiling - before) / 3)(random);
    TmuxSession tmux(onScreen ? Screen() : Batch());
    tmux.RecordOutput(work_.At("run" + std::to_string(kill) + ".out"));
    const pid_t program = tmux.ProgramPid();
    if (onScreen) {
      ASSERT_TRUE(WaitForRow(tmux, 4, "Change configuration"));
      ASSERT_TRUE(Stop(program));
      tmux.SendKeys({"G"});  // read once the program goes on
    }
    ASSERT_TRUE(HoldAtSize(program, catalogue, target)) << tmux.Capture();
    ::kill(program, SIGKILL);
    ASSERT_TRUE(tmux.WaitForExit().has_value());
    const std::string written = Catalogue();
    // What the killed runs wrote is the disk's beginning, each line once.
    ASSERT_EQ(expected.compare(0, written.size(), written), 0) << written.size();
    if (kill > 0 && onScreen) {
      const std::string shown = work_.ReadFile("run" + std::to_string(kill) + ".out");
      EXPECT_NE(shown.find("Resuming:"), std::string::npos);
    }
  }

  const bool resumes = Unfinished();
  TmuxSession tmux(Screen());
  tmux.RecordOutput(work_.At("last.out"));
  ASSERT_TRUE(WaitForRow(tmux, 4, "Change configuration"));
  tmux.SendKeys({"G"});
  ASSERT_TRUE(tmux.WaitUntil([&] { return PaneRow(tmux, 3) == "Continue  Quit"; }))
      << tmux.Capture();
  EXPECT_NE(work_.ReadFile("last.out").find(resumes ? "Resuming:" : "Skipped: recorded whole"),
            std::string::npos)
      << resumes;
  tmux.SendKeys({"Q"});
  ASSERT_TRUE(WaitForRow(tmux, 4, "List archives in archive path"));
  EXPECT_EQ(QuitProgram(tmux), 0);
  EXPECT_EQ(Catalogue(), expected);
  EXPECT_EQ(Mirnovet({"--db", work_.At("c.db"), "--export", "-"}).output, expected);
  const CommandResult disks = Mirnovet({"--db", work_.At("c.db"), "--disks"});
  EXPECT_EQ(disks.output.find("read again"), std::string::npos) << disks.output;
  EXPECT_EQ(Count(work_.At("c.db"), "SELECT count(*) FROM members"), kArchives * kMembers);
}

}  // namespace
}  // namespace mirnovet::testing
