// The real binary over stacks that mix every kind of disk: a floppy, a file
// that is no disk, a hard disk of three partitions and a CD as BIN and CUE
// through Go and Continue, and one disk of every kind in batch mode; each
// disk's lines are those of the same files in a directory.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/drives/disk.h"
#include "support/arc_corpus.h"
#include "support/directory_catalogue.h"
#include "support/disk_containers.h"
#include "support/disk_images.h"
#include "support/disk_kinds.h"
#include "support/e2e_program.h"
#include "support/run_command.h"
#include "support/temp_tree.h"
#include "support/tmux_session.h"

namespace mirnovet::testing {
namespace {

// Archives whose members tell disk `tag` apart, under the names that a
// second session replaces.
void FillDisk(const TempTree& tree, const std::string& dir, const std::string& tag) {
  tree.MakeDirectory(dir);
  MakeArcArchive(
      tree.At(dir + "/GAMES.ARC"),
      {{"CHESS" + tag + ".EXE", "MZ" + std::string(40, 'x') + tag, "1999-12-31 23:59:58"},
       {"MOVES.TXT", std::string(900, 'e') + tag, "2000-01-01 00:00:00"}});
  MakeArcArchive(tree.At(dir + "/TOOLS" + tag + ".ARC"),
                 {{"LIST.COM", "list " + tag, "1988-02-15 09:30:12"}});
}

// One disk of a stack: the file named on the command line, and the
// directories (with labels) whose catalogues it must give, one a volume.
struct StackDisk {
  std::string file;
  std::vector<std::pair<std::string, std::string>> volumes;
};

// The disks are made once: a floppy, a text file, a hard disk whose C: and
// D: are primary partitions and E: a logical one, a CD as BIN and CUE, and
// one disk of every kind.
class WholeCollectionTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    tree_ = new TempTree;
    const TempTree& tree = *tree_;
    FillDisk(tree, "floppy", "F");
    MakeFatImage(tree.At("floppy.img"), tree.At("floppy"), {12, 1440, "FLOPPY", 0});
    tree.WriteFile("notes.txt", "Disk 3 is the hard disk.\r\n");
    tree.WriteFile("README.TXT", "no disk here\r\n");
    MakeZip(tree.At("readme.zip"), {tree.At("README.TXT")});
    for (const char* dir : {"c", "d", "e"}) FillDisk(tree, dir, dir);
    MakePartitionedDisk(tree.At("hd.img"), {tree.At("c"), tree.At("d")}, {tree.At("e")},
                        {"DRIVE C", "DRIVE D", "DRIVE E"});
    FillDisk(tree, "cd", "CD");
    MakeIsoImage(tree.At("cd.iso"), tree.At("cd"), {"CD ROM", true, false});
    MakeRawCd(tree.At("cd.iso"), tree.At("CD.BIN"), false, 2352, tree.At("cd.cue"));
    for (std::size_t n = 0; n < DiskKinds().size(); ++n) {
      const DiskKind& kind = DiskKinds()[n];
      const std::string dir = std::string("kinds/") + kind.name;
      FillDisk(tree, dir + "/files", std::to_string(n));
      kind.make(tree.At(dir + "/disk." + kind.name), tree.At(dir + "/files"),
                "KIND " + std::to_string(n));
    }
  }
  static void TearDownTestSuite() {
    delete tree_;
    tree_ = nullptr;
  }
  static std::string At(const std::string& relative) { return tree_->At(relative); }

  // The floppy, the file that is no disk, the hard disk and the CD.
  static std::vector<StackDisk> MixedStack() {
    return {{"floppy.img", {{"floppy", "FLOPPY"}}},
            {"notes.txt", {}},
            {"hd.img", {{"c", "DRIVE C"}, {"d", "DRIVE D"}, {"e", "DRIVE E"}}},
            {"cd.cue", {{"cd", "CD ROM"}}}};
  }
  // What the stack's disks give, each volume from its directory.
  static std::string FromDirectories(const std::vector<StackDisk>& stack) {
    std::string lines;
    for (const StackDisk& disk : stack) {
      for (const auto& [dir, label] : disk.volumes) lines += CatalogueFromDirectory(At(dir), label);
    }
    return lines;
  }

  static TempTree* tree_;
  TempTree work_;  // the working directory: the default catalogue path
};

TempTree* WholeCollectionTest::tree_ = nullptr;

// The window's frame row with a title, as tmux shows it.
std::string TitledFrame(const std::string& title) {
  const std::string shown = title.empty() ? "" : "[" + title + "]";
  return "┌" + shown + Repeat("─", 24 - static_cast<int>(shown.size())) + "┐";
}

TEST_F(WholeCollectionTest, GoAndContinueTakeEveryVolumeInTurnAndNameWhatIsNoDisk) {
  TmuxOptions options = ProgramOptions(kMirnovetBinary, work_.path());
  for (const StackDisk& disk : MixedStack()) options.command.push_back(At(disk.file));
  TmuxSession tmux(options);
  ASSERT_TRUE(WaitForRow(tmux, 4, "Change configuration")) << tmux.Capture();
  tmux.SendKeys({"G"});
  const auto waitForContinue = [&](const std::string& title) {
    return tmux.WaitUntil([&] {
      return PaneRow(tmux, 3) == "Continue  Quit" &&
             CaptureGrid(tmux).Text(6, 54, 26) == TitledFrame(title);
    });
  };
  for (const StackDisk& disk : MixedStack()) {
    SCOPED_TRACE(disk.file);
    if (disk.volumes.empty()) {
      // Named with what it is not; a key, and Continue goes on.
      ASSERT_TRUE(WaitForRow(tmux, 3, "Cannot use " + disk.file + ": " + std::string(kNoDisk)))
          << tmux.Capture();
      EXPECT_EQ(PaneRow(tmux, 4), "Press any key to continue...");
      EXPECT_EQ(CaptureGrid(tmux).Text(6, 54, 26), TitledFrame(disk.file));
      tmux.SendKeys({"Space"});
      ASSERT_TRUE(waitForContinue(disk.file)) << tmux.Capture();
      tmux.SendKeys({"C"});
      continue;
    }
    for (std::size_t volume = 0; volume < disk.volumes.size(); ++volume) {
      const std::string title = disk.volumes.size() == 1
                                    ? disk.file
                                    : disk.file + " " + std::to_string(volume + 1) + "/" +
                                          std::to_string(disk.volumes.size());
      ASSERT_TRUE(waitForContinue(title)) << tmux.Capture();
      EXPECT_NE(tmux.Capture().find("Volume: " + disk.volumes[volume].second), std::string::npos)
          << tmux.Capture();
      tmux.SendKeys({"C"});
    }
  }
  ASSERT_TRUE(waitForContinue("")) << tmux.Capture();
  EXPECT_NE(tmux.Capture().find("Not ready reading drive"), std::string::npos) << tmux.Capture();
  tmux.SendKeys({"Q"});
  ASSERT_TRUE(WaitForRow(tmux, 4, "List archives in archive path"));
  EXPECT_EQ(QuitProgram(tmux), 0);
  EXPECT_EQ(work_.ReadFile("CATALOG.TXT"), FromDirectories(MixedStack()));
}

TEST_F(WholeCollectionTest, BatchGivesEveryKindTheLinesOfItsFilesInADirectory) {
  std::vector<std::string> argv = {kMirnovetBinary, "--batch", "-q", "-o", work_.At("out.txt")};
  std::string expected;
  for (std::size_t n = 0; n < DiskKinds().size(); ++n) {
    const std::string dir = std::string("kinds/") + DiskKinds()[n].name;
    argv.push_back(At(dir + "/disk." + DiskKinds()[n].name));
    const std::string lines =
        CatalogueFromDirectory(At(dir + "/files"), "KIND " + std::to_string(n));
    EXPECT_NE(lines, "") << DiskKinds()[n].name;
    expected += lines;
  }
  argv.push_back(At("hd.img"));
  expected += FromDirectories({MixedStack()[2]});
  const CommandResult result = RunCommand(argv);
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.error, "");
  EXPECT_EQ(result.output, "");
  EXPECT_EQ(work_.ReadFile("out.txt"), expected);
}

TEST_F(WholeCollectionTest, BatchNamesWhatIsNoDiskWithWhatItIsNotAndCataloguesTheRest) {
  const struct {
    const char* file;
    std::string reason;
  } cases[] = {
      {"notes.txt", std::string(kNoDisk)},
      {"readme.zip", "not a disk image: a ZIP file holding no image"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    std::vector<StackDisk> stack = MixedStack();
    stack[1].file = c.file;
    std::vector<std::string> argv = {kMirnovetBinary, "--batch", "-q", "-o", work_.At(c.file)};
    for (const StackDisk& disk : stack) argv.push_back(At(disk.file));
    const CommandResult result = RunCommand(argv);
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.error, "mirnovet: " + At(c.file) + ": " + c.reason + "\n");
    EXPECT_EQ(work_.ReadFile(c.file), FromDirectories(stack));
  }
}

}  // namespace
}  // namespace mirnovet::testing
