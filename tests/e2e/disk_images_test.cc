// The real binary over a stack of disk images made by the real tools, with
// archives made by Debian's `arc` on them: each disk in turn through drive
// A:, an image as another drive, and the refusal of disks that are not there.
#include "support/disk_images.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/arc_corpus.h"
#include "support/directory_catalogue.h"
#include "support/disk_containers.h"
#include "support/e2e_program.h"
#include "support/run_command.h"
#include "support/temp_tree.h"

namespace mirnovet::testing {
namespace {

// Gives an empty string, with no error, when the file cannot be opened: the stream insertion then
// copies nothing.
std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

struct StackDisk {
  std::string image;  // the file name on the command line
  std::string label;
  bool longName;  // holds "My Collection.arc", which DOS shows as MYCOLL~1.ARC
};

// The order matters beyond this list: SetUp chooses the kind of image by position, bytes_ is
// indexed by it, and the expected catalogue is joined in it.
const std::vector<StackDisk>& Stack() {
  static const std::vector<StackDisk> stack = {
      {"disk1.img", "DISK ONE", true},
      {"disk2.ima", "DISK TWO", false},
      {"cd.iso", "CD THREE", false},
      {"hd.img", "HARD FOUR", true},
  };
  return stack;
}

// The files of disk `n`: archives whose members tell the disks apart.
void FillDisk(const TempTree& tree, const std::string& dir, std::size_t n, bool longName) {
  // Names count from 1 while directories count from 0, so content0 holds GAMES1.ARC with
  // CHESS1.EXE in it.
  const std::string tag = std::to_string(n + 1);
  tree.MakeDirectory(dir);
  // The CHESS member also grows with the disk, 2 + 40 * (n + 1) bytes: 42 on the first disk and
  // 162 on the fourth, so lines mixed up between disks differ in size as well as in name.
  MakeArcArchive(
      tree.At(dir + "/GAMES" + tag + ".ARC"),
      {{"CHESS" + tag + ".EXE", "MZ" + std::string(40 * (n + 1), 'x'), "1999-12-31 23:59:58"},
       {"MOVES.TXT", std::string(900, 'e') + tag, "2000-01-01 00:00:00"}});
  // TOOLS.ARC and LIST.COM have the same names, size and time on every disk of a stack, so in the
  // catalogue it is the volume label that sets these lines apart.
  MakeArcArchive(tree.At(dir + "/TOOLS.ARC"), {{"LIST.COM", "list " + tag, "1988-02-15 09:30:12"}});
  if (longName) {
    MakeArcArchive(tree.At(dir + "/My Collection.arc"),
                   {{"NOTE" + tag + ".TXT", "a note", "1991-03-05 14:07:22"}});
  }
}

class DiskImagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (std::size_t n = 0; n < Stack().size(); ++n) {
      const StackDisk& disk = Stack()[n];
      const std::string content = "content" + std::to_string(n);
      FillDisk(disks_, content, n, disk.longName);
      const std::string image = disks_.At(disk.image);
      // The images are made by position, not by file extension: a change in the order of Stack()
      // needs the same change in these four lines.
      if (n == 0) MakeFatImage(image, disks_.At(content), {12, 1440, disk.label, 0});
      if (n == 1) MakeFatImage(image, disks_.At(content), {12, 720, disk.label, 0});
      if (n == 2) MakeIsoImage(image, disks_.At(content), {disk.label, true, false});
      if (n == 3) MakeFatImage(image, disks_.At(content), {16, 16384, disk.label, 63});
      // Set once the image is complete, since a later write would renew the time. This moment is
      // exactly 1,000,000,000 seconds after the Unix epoch, the number ExpectImagesUnchanged
      // compares with.
      SetUtcTime(image, "2001-09-09 01:46:40");
      bytes_.push_back(FileBytes(image));
      const std::string lines = CatalogueFromDirectory(disks_.At(content), disk.label);
      // Checks the reference itself: were the label missing from these lines, comparing the
      // program's catalogue with them would prove nothing about volume labels.
      EXPECT_NE(lines.find(", " + disk.label + ", "), std::string::npos) << lines;
      expected_ += lines;
    }
  }

  // Called after the program has ended. The bytes show that nothing in an image was altered, and
  // the modification time also shows up a rewrite with identical bytes.
  void ExpectImagesUnchanged() const {
    for (std::size_t n = 0; n < Stack().size(); ++n) {
      const std::string image = disks_.At(Stack()[n].image);
      SCOPED_TRACE(image);
      EXPECT_EQ(FileBytes(image), bytes_[n]);
      struct stat status {};
      ASSERT_EQ(::stat(image.c_str(), &status), 0);
      EXPECT_EQ(status.st_mtime, 1'000'000'000);
    }
  }

  TempTree disks_;
  TempTree catalogDirectory_;  // the working directory: the default catalogue path
  // Entry n holds the image of Stack()[n] as it was before the program ran.
  std::vector<std::string> bytes_;
  // The lines of all disks joined in stack order, which is the whole catalogue after a run through
  // the stack.
  std::string expected_;
};

// The window's frame row with a title, as tmux shows it.
std::string TitledFrame(const std::string& title) {
  const std::string shown = title.empty() ? "" : "[" + title + "]";
  // The frame is 26 columns wide, two corners around 24. "[disk1.img]" takes 11 of them and leaves
  // 13 dashes. The size is counted in bytes, so titles must be ASCII, and at most 22 characters
  // long to fit with their brackets.
  return "┌" + shown + Repeat("─", 24 - static_cast<int>(shown.size())) + "┐";
}

TEST_F(DiskImagesTest, GoAndContinueCatalogueEachDiskInTurnUntilTheDriveIsEmpty) {
  TmuxOptions options = ProgramOptions(kMirnovetBinary, catalogDirectory_.path());
  // Appended after the program's own name, so that the images are its arguments in stack order.
  for (const StackDisk& disk : Stack()) options.command.push_back(disks_.At(disk.image));
  TmuxSession tmux(options);
  ASSERT_TRUE(WaitForRow(tmux, 4, "Change configuration"));
  tmux.SendKeys({"G"});
  for (const StackDisk& disk : Stack()) {
    SCOPED_TRACE(disk.image);
    // The menu row looks the same after every disk, so alone it could match the screen of the disk
    // before. The title in the window's frame tells that this disk's turn has come.
    ASSERT_TRUE(tmux.WaitUntil([&] {
      return PaneRow(tmux, 3) == "Continue  Quit" &&
             CaptureGrid(tmux).Text(6, 54, 26) == TitledFrame(disk.image);
    })) << tmux.Capture();
    const std::string window = tmux.Capture();
    EXPECT_NE(window.find("Volume: " + disk.label), std::string::npos) << window;
    EXPECT_EQ(window.find("(cannot be read)"), std::string::npos) << window;
    if (disk.longName) {
      // The window shows the DOS alias without its extension, so MYCOLL~1.ARC appears as MYCOLL~1.
      EXPECT_NE(window.find("Archive: MYCOLL~1"), std::string::npos) << window;
    }
    tmux.SendKeys({"C"});
  }
  // The C sent for the fourth disk finds no further image: the menu returns with an untitled
  // frame.
  ASSERT_TRUE(tmux.WaitUntil([&] {
    return PaneRow(tmux, 3) == "Continue  Quit" &&
           CaptureGrid(tmux).Text(6, 54, 26) == TitledFrame("");
  })) << tmux.Capture();
  EXPECT_NE(tmux.Capture().find("Not ready reading drive"), std::string::npos) << tmux.Capture();
  // Read while the program still runs, so the lines must have reached the file before Quit. The
  // same check after the exit shows that quitting adds or removes nothing.
  EXPECT_EQ(catalogDirectory_.ReadFile("CATALOG.TXT"), expected_);

  tmux.SendKeys({"Q"});
  ASSERT_TRUE(WaitForRow(tmux, 4, "List archives in archive path"));
  EXPECT_EQ(QuitProgram(tmux), 0);
  EXPECT_EQ(catalogDirectory_.ReadFile("CATALOG.TXT"), expected_);
  EXPECT_FALSE(catalogDirectory_.Exists("temp0.$$$") || catalogDirectory_.Exists("temp1.$$$"));
  ExpectImagesUnchanged();
}

TEST_F(DiskImagesTest, ACdImageIsADriveOfItsOwnForSetupsArchivePath) {
  const std::string cd = disks_.At("cd.iso");
  // No image is on the command line here; the CD reaches the program only through the variable for
  // drive B:.
  TmuxSession tmux(
      ProgramOptions(kMirnovetBinary, catalogDirectory_.path(), {"MIRNOVET_DRIVE_B=" + cd}));
  ASSERT_TRUE(WaitForRow(tmux, 4, "Change configuration"));
  tmux.SendKeys({"S"});
  ASSERT_TRUE(WaitForRow(tmux, 3, "Archives  Catalog  Temporary files  Quit"));
  tmux.SendKeys({"a"});
  ASSERT_TRUE(WaitForRow(tmux, 3, "Current path: A:"));
  // Typed in lower case on purpose or not, "b:" has to reach the drive set by MIRNOVET_DRIVE_B for
  // the CD's title and lines to appear below.
  tmux.SendText("b:");
  tmux.SendKeys({"Enter"});
  ASSERT_TRUE(WaitForRow(tmux, 3, "Archives  Catalog  Temporary files  Quit")) << tmux.Capture();
  tmux.SendKeys({"Q"});
  ASSERT_TRUE(WaitForRow(tmux, 4, "Change configuration"));
  tmux.SendKeys({"G"});
  ASSERT_TRUE(WaitForMenu(tmux, "Continue  Quit", "Catalog more archives")) << tmux.Capture();
  EXPECT_EQ(CaptureGrid(tmux).Text(6, 54, 26), TitledFrame("cd.iso"));
  // content2 is the directory cd.iso was made from, as it stands at index 2 of the stack. Lines
  // from another disk would fail the comparison.
  EXPECT_EQ(catalogDirectory_.ReadFile("CATALOG.TXT"),
            CatalogueFromDirectory(disks_.At("content2"), "CD THREE"));
  tmux.SendKeys({"Q"});
  ASSERT_TRUE(WaitForRow(tmux, 4, "List archives in archive path"));
  EXPECT_EQ(QuitProgram(tmux), 0);
  ExpectImagesUnchanged();
}

// The forms collections keep images in, one disk of each in the stack: a
// gzipped floppy, an ImageDisk floppy, a CD as BIN and CUE, a Nero image.
TEST(ContainerImagesTest, EachFormIsCataloguedAsItsFilesInADirectory) {
  const TempTree disks;
  const TempTree catalogDirectory;
  const struct {
    const char* file;  // on the command line
    const char* label;
  } stack[] = {{"disk1.img.gz", "GZ ONE"},
               {"disk2.imd", "IMD TWO"},
               {"cd3.cue", "CUE THREE"},
               {"cd4.nrg", "NERO FOUR"}};
  std::string expected;
  for (std::size_t n = 0; n < std::size(stack); ++n) {
    const std::string content = "content" + std::to_string(n);
    FillDisk(disks, content, n, false);
    const std::string image = disks.At(stack[n].file);
    // The plain image is only a step on the way: the program is given the converted file, never
    // this one.
    const std::string plain = disks.At("plain" + std::to_string(n));
    if (n == 0) {
      MakeFatImage(plain, disks.At(content), {12, 1440, stack[n].label, 0});
      MakeGzip(plain, image);
    } else if (n == 1) {
      MakeFatImage(plain, disks.At(content), {12, 360, stack[n].label, 0});
      ConvertFloppy(plain, image, "imd");
    } else if (n == 2) {
      MakeIsoImage(plain, disks.At(content), {stack[n].label, true, false});
      // The stack names only the cue sheet; the sectors lie beside it in CD3.BIN, which the
      // program has to find from there.
      MakeRawCd(plain, disks.At("CD3.BIN"), false, 2352, image);
    } else {
      MakeIsoImage(plain, disks.At(content), {stack[n].label, false, false});
      MakeNrg(plain, image);
    }
    expected += CatalogueFromDirectory(disks.At(content), stack[n].label);
  }
  TmuxOptions options = ProgramOptions(kMirnovetBinary, catalogDirectory.path());
  for (const auto& disk : stack) options.command.push_back(disks.At(disk.file));
  TmuxSession tmux(options);
  ASSERT_TRUE(WaitForRow(tmux, 4, "Change configuration"));
  tmux.SendKeys({"G"});
  for (const auto& disk : stack) {
    SCOPED_TRACE(disk.file);
    // As with plain images, the title is waited for along with the menu, which does not change
    // between disks.
    ASSERT_TRUE(tmux.WaitUntil([&] {
      return PaneRow(tmux, 3) == "Continue  Quit" &&
             CaptureGrid(tmux).Text(6, 54, 26) == TitledFrame(disk.file);
    })) << tmux.Capture();
    EXPECT_NE(tmux.Capture().find(std::string("Volume: ") + disk.label), std::string::npos)
        << tmux.Capture();
    tmux.SendKeys({"C"});
  }
  ASSERT_TRUE(tmux.WaitUntil([&] {
    return PaneRow(tmux, 3) == "Continue  Quit" &&
           CaptureGrid(tmux).Text(6, 54, 26) == TitledFrame("");
  })) << tmux.Capture();
  EXPECT_EQ(catalogDirectory.ReadFile("CATALOG.TXT"), expected);
  tmux.SendKeys({"Q"});
  ASSERT_TRUE(WaitForRow(tmux, 4, "List archives in archive path"));
  EXPECT_EQ(QuitProgram(tmux), 0);
}

TEST(DiskRefusalTest, WhatIsNotThereIsRefusedAtStart) {
  const TempTree tree;
  // The file exists and has an image's extension, but its content is text. As an argument it
  // passes the start; as drive B: it is refused at once.
  tree.WriteFile("notes.img", "just text\n");
  tree.MakeDirectory("disk");
  struct Case {
    std::vector<std::string> arguments;
    std::vector<std::string> environment;
    std::string error;
  };
  const Case cases[] = {
      // Every disk that is not there is named at once; one that is there
      // but is no disk waits for its turn.
      {{tree.At("missing.img"), tree.At("disk"), tree.At("notes.img"), tree.At("missing.iso")},
       {},
       "mirnovet: cannot use disk " + tree.At("missing.img") +
           ": No such file or directory\nmirnovet: cannot use disk " + tree.At("missing.iso") +
           ": No such file or directory\n"},
      {{},
       {"MIRNOVET_DRIVE_B=" + tree.At("notes.img")},
       "mirnovet: cannot use MIRNOVET_DRIVE_B=" + tree.At("notes.img") +
           ": neither a directory nor a disk image of a known kind\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    std::vector<std::string> argv = {kMirnovetBinary};
    argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
    // Run without tmux: the refusal has to come before any screen is drawn, which the empty
    // standard output confirms.
    const CommandResult result = RunCommand(argv, c.environment);
    EXPECT_EQ(result.exitStatus, 2);
    EXPECT_EQ(result.output, "");
    // The whole text is compared, so a message about the directory or about notes.img in the first
    // case would fail too.
    EXPECT_EQ(result.error, c.error);
  }
}

}  // namespace
}  // namespace mirnovet::testing
