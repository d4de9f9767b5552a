// The real binary in batch mode over disks made by the real tools, with
// archives made by Debian's `arc`: its catalogue against what Go and
// Continue give over the same disks, the problems it names, the
// directories it goes through, a long stack in few descriptors, and
// several runs at once under GNU parallel.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "catalogue/cataloguing_run.h"
#include "platform/drives/disk_changer.h"
#include "support/arc_corpus.h"
#include "support/crlf_lines.h"
#include "support/disk_images.h"
#include "support/e2e_program.h"
#include "support/run_command.h"
#include "support/temp_tree.h"
#include "support/test_app.h"
#include "support/tmux_session.h"

namespace mirnovet::testing {
namespace {

// Archives whose members tell disk `tag` apart.
void FillDisk(const TempTree& tree, const std::string& dir, const std::string& tag) {
  tree.MakeDirectory(dir);
  MakeArcArchive(
      tree.At(dir + "/GAMES" + tag + ".ARC"),
      {{"CHESS" + tag + ".EXE", "MZ" + std::string(40, 'x') + tag, "1999-12-31 23:59:58"},
       {"MOVES.TXT", std::string(900, 'e') + tag, "2000-01-01 00:00:00"}});
  MakeArcArchive(tree.At(dir + "/TOOLS.ARC"), {{"LIST.COM", "list " + tag, "1988-02-15 09:30:12"}});
  MakeArcArchive(tree.At(dir + "/My Collection.arc"),
                 {{"NOTE" + tag + ".TXT", "a note", "1991-03-05 14:07:22"}});
}

// What Go and then Continue after every disk give over `disks` in the
// interactive program (headless, with the program's own changer), from
// `archivePath` on each: every catalogue line, as a run writes them.
std::string Interactive(const std::vector<std::string>& disks,
                        const std::string& archivePath = "A:", const std::string& fixedLabel = "") {
  const TempTree catalogue;
  BasicTestApp<HeadlessTerminal> t;
  t.drives.Map('C', catalogue.path());
  if (!fixedLabel.empty()) t.drives.FixLabel('A', fixedLabel);
  DiskChanger changer('A', disks);
  changer.InsertNext(t.drives);
  t.app.changer = &changer;
  t.app.settings = {archivePath, "C:", "C:", "CATALOG.TXT"};
  std::vector<std::string> keys;
  for (const std::string& disk : disks) {
    // A disk that cannot be used is named, and a key goes on from there.
    std::string error;
    if (!OpenDisk(disk, error)) keys.push_back(" ");
    keys.push_back("C");
  }
  keys.push_back("Q");
  for (const std::string& key : keys) t.terminal.TypeKeys({key});
  CatalogArchives(t.app);
  EXPECT_EQ(t.terminal.KeysLeft(), 0u);
  return catalogue.Exists("CATALOG.TXT") ? catalogue.ReadFile("CATALOG.TXT") : "";
}

CommandResult Batch(const std::vector<std::string>& arguments,
                    const std::vector<std::string>& environment = {}) {
  std::vector<std::string> argv = {kMirnovetBinary, "--batch"};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return RunCommand(argv, environment);
}

// A shell command line, for what needs one (ulimit, a working directory,
// parallel); every word is quoted.
std::string Quoted(const std::string& word) {
  std::string quoted = "'";
  for (char c : word) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

CommandResult Shell(const std::string& line) {
  return RunCommand({"sh", "-c", line});
}

class BatchTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    tree_ = new TempTree;
    const TempTree& tree = *tree_;
    FillDisk(tree, "dir", "1");
    FillDisk(tree, "floppy", "2");
    MakeFatImage(tree.At("floppy.img"), tree.At("floppy"), {12, 1440, "DISK TWO", 0});
    // A CD whose archives sit in nested directories.
    FillDisk(tree, "cd", "3");
    FillDisk(tree, "cd/UTILS", "4");
    FillDisk(tree, "cd/UTILS/DEEP", "5");
    FillDisk(tree, "cd/GAMES", "6");
    tree.MakeDirectory("cd/EMPTY");
    MakeIsoImage(tree.At("cd.iso"), tree.At("cd"), {"CD THREE", true, false});
    FillDisk(tree, "hd", "7");
    MakeFatImage(tree.At("hd.img"), tree.At("hd"), {16, 16384, "HARD FOUR", 63});
    tree.WriteFile("notes.img", "just text\n");
    FillDisk(tree, "broken", "8");
    const std::string whole = tree.ReadFile("broken/GAMES8.ARC");
    tree.WriteFile("broken/GAMES8.ARC", whole.substr(0, whole.size() - 30));
  }
  static void TearDownTestSuite() {
    delete tree_;
    tree_ = nullptr;
  }
  static std::string At(const std::string& relative) { return tree_->At(relative); }

  static TempTree* tree_;
  TempTree output_;
};

TempTree* BatchTest::tree_ = nullptr;

TEST_F(BatchTest, WritesTheLinesOfGoAndContinueOverTheSameDisksAndNamesNothing) {
  const std::vector<std::string> disks = {At("dir"), At("floppy.img"), At("cd.iso"), At("hd.img")};
  const std::string expected = Interactive(disks);
  ASSERT_EQ(CrLfLines(expected).size(), 4u * 4u);

  std::vector<std::string> arguments = {"-o", output_.At("out.txt")};
  arguments.insert(arguments.end(), disks.begin(), disks.end());
  const CommandResult result = Batch(arguments);
  EXPECT_EQ(result.exitStatus, 0) << result.error;
  EXPECT_EQ(result.output, "");
  EXPECT_EQ(result.error, "mirnovet: 4 disks, 12 archives, 16 lines; everything read\n");
  EXPECT_EQ(output_.ReadFile("out.txt"), expected);

  // Appended, as a second run appends.
  const CommandResult again = Batch(arguments);
  EXPECT_EQ(again.exitStatus, 0);
  EXPECT_EQ(output_.ReadFile("out.txt"), expected + expected);

  // Standard output gets the same bytes; -q leaves out the summary.
  arguments = {"-q", "-o", "-"};
  arguments.insert(arguments.end(), disks.begin(), disks.end());
  const CommandResult toOutput = Batch(arguments);
  EXPECT_EQ(toOutput.exitStatus, 0);
  EXPECT_EQ(toOutput.output, expected);
  EXPECT_EQ(toOutput.error, "");

  // CATALOG.TXT in the working directory by default; MIRNOVET_LABEL_A wins
  // for every disk, as it does in the program.
  const CommandResult byDefault = Shell(
      "cd " + Quoted(output_.path()) + " && MIRNOVET_LABEL_A=MINE exec " + Quoted(kMirnovetBinary) +
      " --batch -q " + Quoted(At("dir")) + " " + Quoted(At("cd.iso")));
  EXPECT_EQ(byDefault.exitStatus, 0) << byDefault.error;
  EXPECT_EQ(output_.ReadFile("CATALOG.TXT"), Interactive({At("dir"), At("cd.iso")}, "A:", "MINE"));
}

TEST_F(BatchTest, NamesADiskAndAnArchiveThatCannotBeReadAndGoesOn) {
  const std::vector<std::string> disks = {At("floppy.img"), At("notes.img"), At("broken"),
                                          At("hd.img")};
  const std::string expected = Interactive(disks);
  std::vector<std::string> arguments = {"-o", "-"};
  arguments.insert(arguments.end(), disks.begin(), disks.end());
  const CommandResult result = Batch(arguments);
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.output, expected);
  const std::vector<std::string> problems = {
      "mirnovet: " + At("notes.img") + ": neither a directory nor a disk image of a known kind",
      "mirnovet: " + At("broken") +
          ": \\GAMES8.ARC: damaged at byte 35: header cut short by the end of the file",
      "mirnovet: 4 disks, 9 archives, 11 lines; not read: 1 disk or directory, 1 damaged archive",
  };
  std::string error;
  for (const std::string& line : problems) error += line + "\n";
  EXPECT_EQ(result.error, error);
}

// The catalogue's file system fills (here its file size limit is reached):
// the summary counts the lines that are in the file, not those read, and
// names the disk and archive from which on none went in.
TEST_F(BatchTest, TheSummaryCountsOnlyTheLinesThatLanded) {
  const std::vector<std::string> disks = {At("dir"), At("floppy.img"), At("hd.img"), At("dir"),
                                          At("floppy.img")};
  std::string line = "ulimit -f 1 && exec " + Quoted(kMirnovetBinary) + " --batch -o " +
                     Quoted(output_.At("CATALOG.TXT"));
  for (const std::string& disk : disks) line += " " + Quoted(disk);
  const CommandResult result = Shell(line);
  EXPECT_EQ(result.exitStatus, 1) << result.error;
  const std::string written = output_.ReadFile("CATALOG.TXT");
  const auto lines = static_cast<std::size_t>(std::count(written.begin(), written.end(), '\n'));
  EXPECT_GT(lines, 0u);
  const std::string counted = ", " + std::to_string(lines) + " lines; not written from ";
  const std::size_t summary = result.error.rfind("mirnovet: ");
  ASSERT_NE(summary, std::string::npos) << result.error;
  EXPECT_NE(result.error.find(counted, summary), std::string::npos) << result.error;
  bool named = false;
  for (const std::string& disk : disks) {
    named = named ||
            result.error.find("not written from " + disk + ": \\", summary) != std::string::npos;
  }
  EXPECT_TRUE(named) << result.error;
  EXPECT_NE(result.error.find("File too large; the run stopped at "), std::string::npos)
      << result.error;
}

TEST_F(BatchTest, RefusesAtStartEveryDiskThatIsNotThereAndAWrongOption) {
  const CommandResult missing =
      Batch({"-o", output_.At("out.txt"), At("nope1.img"), At("dir"), At("nope2.img")});
  EXPECT_EQ(missing.exitStatus, 2);
  EXPECT_EQ(missing.error, "mirnovet: cannot use disk " + At("nope1.img") +
                               ": No such file or directory\nmirnovet: cannot use disk " +
                               At("nope2.img") + ": No such file or directory\n");
  EXPECT_FALSE(output_.Exists("out.txt"));

  struct Case {
    std::vector<std::string> arguments;
    std::string error;
  };
  const Case cases[] = {
      {{"-x", At("dir")}, "unknown option '-x'"},
      {{"--outpt", "a", At("dir")}, "unknown option '--outpt'"},
      {{At("dir"), "-o"}, "option '-o' needs a value"},
      {{"--quiet=yes", At("dir")}, "option '--quiet' takes no value"},
      {{"-q"}, "no disk named"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    const CommandResult result = Batch(c.arguments);
    EXPECT_EQ(result.exitStatus, 2);
    EXPECT_EQ(result.error.substr(0, result.error.find(" (usage")), "mirnovet: " + c.error);
  }

  // A catalogue that cannot be written at all.
  const CommandResult unwritable = Batch({"-o", At("no/such/dir/CAT.TXT"), At("dir")});
  EXPECT_EQ(unwritable.exitStatus, 2);
  EXPECT_EQ(unwritable.error, "mirnovet: cannot write the catalogue " + At("no/such/dir/CAT.TXT") +
                                  ": No such file or directory\n");
}

TEST_F(BatchTest, GoesThroughEveryDirectoryDepthFirstOrStartsWhereThePathSays) {
  const std::string cd = At("cd.iso");
  struct Case {
    std::vector<std::string> options;
    std::vector<std::string> archivePaths;  // the interactive runs it equals, in turn
  };
  const Case cases[] = {
      {{"-r"}, {"A:", "A:\\GAMES", "A:\\UTILS", "A:\\UTILS\\DEEP"}},
      {{"--recursive", "--path", "\\UTILS"}, {"A:\\UTILS", "A:\\UTILS\\DEEP"}},
      {{"--path=/utils/"}, {"A:\\UTILS"}},
      {{}, {"A:"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.archivePaths.back());
    std::string expected;
    for (const std::string& path : c.archivePaths) expected += Interactive({cd}, path);
    std::vector<std::string> arguments = c.options;
    arguments.insert(arguments.end(), {"-q", "-o", "-", cd});
    const CommandResult result = Batch(arguments);
    EXPECT_EQ(result.exitStatus, 0) << result.error;
    EXPECT_EQ(result.output, expected);
  }
  const CommandResult nowhere = Batch({"--path", "\\NOPE", "-q", "-o", "-", cd, At("dir")});
  EXPECT_EQ(nowhere.exitStatus, 1);
  EXPECT_EQ(nowhere.error, "mirnovet: " + cd + ": \\NOPE: no such directory\nmirnovet: " +
                               At("dir") + ": \\NOPE: no such directory\n");
}

// Standard output that cannot take the lines (a full disk, the file size
// limit): the failure is named with the archive from which on nothing
// landed, the exit status is 1, the summary counts only what landed, and
// a file redirected to ends in whole lines.
TEST_F(BatchTest, StandardOutputThatFailsIsNamedAndCountedAsWhatLanded) {
  const std::string disks = Quoted(At("dir")) + " " + Quoted(At("floppy.img"));
  const std::string run = Quoted(kMirnovetBinary) + " --batch -o - " + disks;
  const std::string firstDisk = Interactive({At("dir")});
  // The archive a disk's lines begin with, by their second field, as
  // problem lines name it.
  const auto firstArchive = [](const std::string& disk, const std::string& lines) {
    return disk + ": \\" + lines.substr(14, lines.find(',', 14) - 14) + ".ARC";
  };
  const std::string stoppedInDir = firstArchive(At("dir"), firstDisk);
  const std::string stoppedInFloppy =
      firstArchive(At("floppy.img"), Interactive({At("floppy.img")}));
  struct Case {
    const char* what;
    std::string command;
    std::string error;
  } cases[] = {
      {"full", run + " >/dev/full",
       "mirnovet: standard output: cannot be written: No space left on device; the run stopped "
       "at " +
           stoppedInDir + "\nmirnovet: 1 disk, 0 archives, 0 lines; not written from " +
           stoppedInDir + " on\n"},
      {"file size limit", "ulimit -f 1 && " + run + " >" + Quoted(output_.At("limited.txt")),
       "mirnovet: standard output: cannot be written: File too large; the run stopped at " +
           stoppedInFloppy + "\nmirnovet: 2 disks, 3 archives, 4 lines; not written from " +
           stoppedInFloppy + " on\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const CommandResult result = Shell(c.command);
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.error, c.error);
  }
  EXPECT_EQ(output_.ReadFile("limited.txt"), firstDisk);
}

// On a terminal of 60 columns: the progress line fits it whole, the disk's
// long name shortened, and the summary takes its place at the end; where
// the catalogue's lines go to the same terminal, no progress line runs
// into them.
TEST_F(BatchTest, TheProgressLineFitsTheTerminalAndKeepsOutOfTheLines) {
  const std::string disk = output_.At("a-collection-of-shareware-disk-number-0001");
  std::filesystem::copy(At("dir"), disk, std::filesystem::copy_options::recursive);
  const std::string summary = "mirnovet: 1 disk, 3 archives, 4 lines; everything read";
  struct Case {
    std::string output;
    std::string firstDrawn;  // "": none
  };
  const Case cases[] = {
      {output_.At("out.txt"),
       "\rdisk 1 of 1 ...reware-disk-number-0001: 0 archives, 0 lines\033[K"},
      {"-", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.output);
    TmuxOptions options = ProgramOptions(kMirnovetBinary, output_.path());
    // Started by a key, once everything it writes is recorded.
    options.command = {
        "sh",     "-c", "read x && exec \"$0\" --batch -o \"$1\" \"$2\"", kMirnovetBinary,
        c.output, disk};
    options.columns = 60;
    TmuxSession tmux(options);
    const std::string recorded = output_.At("recorded");
    std::filesystem::remove(recorded);
    tmux.RecordOutput(recorded);
    tmux.SendKeys({"Enter"});
    ASSERT_EQ(tmux.WaitForExit(), 0) << tmux.Capture();
    ASSERT_TRUE(tmux.WaitUntil([&] {
      return output_.Exists("recorded") &&
             output_.ReadFile("recorded").find(summary) != std::string::npos;
    })) << tmux.Capture();
    const std::string bytes = output_.ReadFile("recorded");
    const std::size_t drawn = bytes.find("\rdisk ");
    if (c.firstDrawn.empty()) {
      EXPECT_EQ(drawn, std::string::npos) << ::testing::PrintToString(bytes);
      EXPECT_NE(tmux.Capture().find("\nLIST.COM    , TOOLS, "), std::string::npos)
          << tmux.Capture();
    } else {
      ASSERT_NE(drawn, std::string::npos) << ::testing::PrintToString(bytes);
      EXPECT_EQ(bytes.substr(drawn, c.firstDrawn.size()), c.firstDrawn);
      EXPECT_NE(bytes.find("\r\033[K" + summary + "\r\n"), std::string::npos)
          << ::testing::PrintToString(bytes);
    }
    // The summary stands on a row of its own, and nothing of the progress
    // line is left.
    const std::vector<std::string> rows = tmux.CaptureLines();
    EXPECT_NE(std::find(rows.begin(), rows.end(), summary), rows.end()) << tmux.Capture();
    EXPECT_EQ(tmux.Capture().find("disk 1 of"), std::string::npos) << tmux.Capture();
  }
}

// While another program holds the catalogue's lock the progress line says
// that the run waits, for as long as it is held; once it is let go, the
// run writes its lines and ends well.
TEST_F(BatchTest, TheProgressLineSaysTheRunWaitsForTheCataloguesLock) {
  const std::string catalogue = output_.At("out.txt");
  output_.WriteFile("out.txt", "");
  const int holder = ::open(catalogue.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(::flock(holder, LOCK_EX), 0);
  TmuxOptions options = ProgramOptions(kMirnovetBinary, output_.path());
  options.command = {
      "sh",      "-c",     "read x && exec \"$0\" --batch -o \"$1\" \"$2\"", kMirnovetBinary,
      catalogue, At("dir")};
  TmuxSession tmux(options);
  const std::string recorded = output_.At("recorded");
  tmux.RecordOutput(recorded);
  tmux.SendKeys({"Enter"});
  const bool waited = tmux.WaitUntil([&] {
    return output_.Exists("recorded") &&
           output_.ReadFile("recorded").find("waiting for the catalogue's lock") !=
               std::string::npos;
  });
  ::flock(holder, LOCK_UN);
  ::close(holder);
  EXPECT_TRUE(waited) << tmux.Capture();
  ASSERT_EQ(tmux.WaitForExit(), 0) << tmux.Capture();
  EXPECT_EQ(CrLfLines(output_.ReadFile("out.txt")).size(), 4u);
}

// A directory linked into itself is gone through once.
TEST_F(BatchTest, ALinkBackUpIsNotFollowedRoundForever) {
  const TempTree disk;
  FillDisk(disk, "top/SUB", "1");
  std::filesystem::create_directory_symlink("..", disk.At("top/SUB/UP"));
  const CommandResult result = Batch({"-r", "-q", "-o", "-", disk.At("top")});
  EXPECT_EQ(result.exitStatus, 0) << result.error;
  EXPECT_EQ(result.output, Interactive({disk.At("top")}, "A:\\SUB"));
}

// No run loads the disk-image library and all it pulls in: not --version,
// not a run over directories, not one that opens a floppy image.
TEST_F(BatchTest, NoRunLoadsTheImageLibrary) {
  const auto loads = [](const std::vector<std::string>& argv) {
    const CommandResult result = RunCommand(argv, {"LD_DEBUG=libs"});
    return result.error.find("libtsk") != std::string::npos;
  };
  EXPECT_FALSE(loads({kMirnovetBinary, "--version"}));
  EXPECT_FALSE(loads({kMirnovetBinary, "--batch", "-q", "-o", "-", At("dir")}));
  EXPECT_FALSE(loads({kMirnovetBinary, "--batch", "-q", "-o", "-", At("dir"), At("floppy.img")}));
}

// 200 images on a list, in a process that may hold only 32 descriptors:
// only the disk in the drive is open.
TEST_F(BatchTest, AListOfManyImagesRunsInTheDescriptorsOfOne) {
  std::string list;
  for (int n = 0; n < 200; ++n) {
    const std::string copy = output_.At("disk" + std::to_string(n) + ".img");
    std::filesystem::copy_file(At("floppy.img"), copy);
    list += copy + (n % 2 == 0 ? "\n" : "\r\n");
  }
  output_.WriteFile("list.txt", list + "\n");
  const std::string one = Interactive({At("floppy.img")});
  std::string expected;
  for (int n = 0; n < 200; ++n) expected += one;
  for (const std::string from : {"list.txt", "-"}) {
    SCOPED_TRACE(from);
    const std::string input = from == "-" ? " < " + Quoted(output_.At("list.txt")) : "";
    const CommandResult result =
        Shell("ulimit -n 32 && exec " + Quoted(kMirnovetBinary) + " --batch --disks-from " +
              Quoted(from == "-" ? "-" : output_.At("list.txt")) + " -o - " + input);
    EXPECT_EQ(result.exitStatus, 0) << result.error;
    EXPECT_EQ(result.error, "mirnovet: 200 disks, 600 archives, 800 lines; everything read\n");
    EXPECT_TRUE(result.output == expected) << result.output.size() << " bytes";
  }
}

// The interactive program with the same 200 images in 32 descriptors: it
// starts, and Go and Continue take them in turn.
TEST_F(BatchTest, TheProgramStartsWithALongStackInTheDescriptorsOfOneDisk) {
  std::vector<std::string> command = {"sh", "-c", "ulimit -n 32 && exec \"$0\" \"$@\"",
                                      kMirnovetBinary};
  for (int n = 0; n < 200; ++n) {
    const std::string copy = output_.At("disk" + std::to_string(n) + ".img");
    std::filesystem::copy_file(At("floppy.img"), copy);
    command.push_back(copy);
  }
  TmuxOptions options = ProgramOptions(kMirnovetBinary, output_.path());
  options.command = command;
  TmuxSession tmux(options);
  ASSERT_TRUE(WaitForRow(tmux, 4, "Change configuration")) << tmux.Capture();
  tmux.SendKeys({"G"});
  for (const char* title : {"[disk0.img]", "[disk1.img]"}) {
    ASSERT_TRUE(tmux.WaitUntil([&] {
      return PaneRow(tmux, 3) == "Continue  Quit" &&
             CaptureGrid(tmux).Text(6, 54, 26).find(title) != std::string::npos;
    })) << tmux.Capture();
    tmux.SendKeys({"C"});
  }
  ASSERT_TRUE(WaitForMenu(tmux, "Continue  Quit", "Catalog more archives")) << tmux.Capture();
  tmux.SendKeys({"Q"});
  ASSERT_TRUE(WaitForRow(tmux, 4, "List archives in archive path"));
  EXPECT_EQ(QuitProgram(tmux), 0);
  const std::string one = Interactive({At("floppy.img")});
  EXPECT_EQ(output_.ReadFile("CATALOG.TXT"), one + one + one);
}

// Disks whose archives have many members each, under names of their own,
// so that a torn or interleaved write would show.
class ParallelBatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::vector<ArcMember> members;
    for (int m = 0; m < 40; ++m) {
      members.push_back(
          {"M" + std::to_string(m) + ".TXT", std::string(10 + m, 'x'), "1990-01-01 00:00:00"});
    }
    MakeArcArchive(tree_.At("member.arc"), members);
    const std::string archive = tree_.ReadFile("member.arc");
    for (int n = 0; n < 32; ++n) {
      const std::string dir = "d" + std::to_string(100 + n);
      for (int a = 0; a < 3; ++a) {
        tree_.WriteFile(dir + "/A" + std::to_string(100 + n) + std::to_string(a) + ".ARC", archive);
      }
      disks_.push_back(dir);
    }
    std::vector<std::string> arguments = {"-q", "-o", "-"};
    for (const std::string& disk : disks_) arguments.push_back(tree_.At(disk));
    const CommandResult sequential = Batch(arguments);
    ASSERT_EQ(sequential.exitStatus, 0);
    sequential_ = sequential.output;
    ASSERT_EQ(CrLfLines(sequential_).size(), 32u * 3u * 40u);
  }

  std::string DiskWords() const {
    std::string words;
    for (const std::string& disk : disks_) words += " " + disk;
    return words;
  }

  TempTree tree_;
  std::vector<std::string> disks_;
  std::string sequential_;
};

TEST_F(ParallelBatchTest, EightRunsIntoOneCatalogueLoseAndTearNothing) {
  const CommandResult result =
      Shell("cd " + Quoted(tree_.path()) + " && parallel -j8 " + Quoted(kMirnovetBinary) +
            " --batch -q -o CAT.TXT ::: " + DiskWords());
  ASSERT_EQ(result.exitStatus, 0) << result.error;
  const std::string catalogue = tree_.ReadFile("CAT.TXT");
  const std::vector<std::string> lines = CrLfLines(catalogue);
  ASSERT_EQ(catalogue.size(), sequential_.size());
  std::multiset<std::string> got(lines.begin(), lines.end());
  const std::vector<std::string> wanted = CrLfLines(sequential_);
  EXPECT_TRUE(got == std::multiset<std::string>(wanted.begin(), wanted.end()));
  // Each archive's 40 lines stand together, in their order.
  std::map<std::string, std::vector<std::string>> byArchive;
  for (const std::string& line : wanted) byArchive[line.substr(14, 6)].push_back(line);
  for (std::size_t first = 0; first < lines.size(); first += 40) {
    const std::vector<std::string>& archive = byArchive[lines[first].substr(14, 6)];
    ASSERT_EQ(archive.size(), 40u) << lines[first];
    for (std::size_t m = 0; m < 40; ++m) {
      ASSERT_EQ(lines[first + m], archive[m]) << "line " << first + m;
    }
  }
}

TEST_F(ParallelBatchTest, KeptInOrderOnStandardOutputTheyGiveTheBytesOfOneRun) {
  for (const std::string engine :
       {"parallel -k -j8", "parallel -k -X -j8", "parallel -k -S : --transferfile {}"}) {
    SCOPED_TRACE(engine);
    const CommandResult result =
        Shell("cd " + Quoted(tree_.path()) + " && " + engine + " " + Quoted(kMirnovetBinary) +
              " --batch -q -o - ::: " + DiskWords());
    EXPECT_EQ(result.exitStatus, 0) << result.error;
    EXPECT_TRUE(result.output == sequential_) << result.output.size() << " bytes";
  }
}

}  // namespace
}  // namespace mirnovet::testing
