// Cataloguing runs on disk images made by the real tools (mkfs.fat, mtools,
// sfdisk, genisoimage) holding real archives made by Debian's `arc`: the
// lines an image gives are the lines the same files give from a directory,
// an image is never written, a stack of disks goes through the changer one
// at a time, and a damaged image gives what can be read.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "catalogue/cataloguing_run.h"
#include "platform/drives/disk.h"
#include "platform/drives/disk_changer.h"
#include "support/arc_corpus.h"
#include "support/disk_containers.h"
#include "support/disk_images.h"
#include "support/disk_kinds.h"
#include "support/grid_text.h"
#include "support/run_command.h"
#include "support/temp_tree.h"
#include "support/test_app.h"

namespace mirnovet {
namespace {

using testing::TempTree;

constexpr const char* kLabel = "UTILS 2";

std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Bytes that do not pack, so that an archive holding them spans clusters.
std::string Noise(std::size_t count) {
  std::string bytes;
  std::uint32_t state = 12345;
  for (std::size_t i = 0; i < count; ++i) {
    state = state * 1103515245 + 12345;
    bytes.push_back(static_cast<char>(state >> 24));
  }
  return bytes;
}

// Archives under 8.3 names, so that a directory shows the names the image
// holds: two real ones, one that is no archive, one in a subdirectory that
// the run does not reach, and a text beside them.
void FillDisk(const TempTree& tree, const std::string& dir, const std::string& tag) {
  tree.MakeDirectory(dir + "/SUB");
  testing::MakeArcArchive(tree.At(dir + "/GAMES.ARC"),
                          {{"CHESS.EXE", "MZ\x01\x02" + tag, "1999-12-31 23:59:58"},
                           {"MOVES.TXT", Noise(3000) + tag, "2000-01-01 00:00:00"},
                           {"END.TXT", "the end", "2000-01-01 00:00:02"}});
  testing::MakeArcArchive(tree.At(dir + "/TOOLS.ARC"),
                          {{"LIST.COM", "list " + tag, "1988-02-15 09:30:12"},
                           {"readme.doc", std::string(500, '-'), "1988-02-15 09:30:14"},
                           {"EMPTY.DAT", "", "1988-02-15 09:30:16"}});
  testing::MakeArcArchive(tree.At(dir + "/SUB/INNER.ARC"),
                          {{"INNER.TXT", "inner", "1992-02-03 04:05:06"}});
  tree.WriteFile(dir + "/NOTARC.ARC", "no archive at all\r\n");
  tree.WriteFile(dir + "/README.TXT", "read me\r\n");
}

// Drive A: holds the disk; C: holds CAT for the catalogue and TMP for the
// temporary files.
class ImageRunTest : public ::testing::Test {
 protected:
  ImageRunTest() {
    host.MakeDirectory("CAT");
    host.MakeDirectory("TMP");
    t.drives.Map('C', host.path());
    t.app.settings = {"A:", "C:\\CAT", "C:\\TMP", "CATALOG.TXT"};
    t.screen.ClearScreen();
  }

  Disk Open(const std::string& path) {
    std::string error;
    std::optional<Disk> disk = OpenDisk(path, error);
    EXPECT_TRUE(disk) << path << ": " << error;
    return disk.value_or(Disk{});
  }

  // One run on what A: holds, then Quit: the catalogue it leaves.
  std::string CatalogueOnce() {
    std::filesystem::remove(host.At("CAT/CATALOG.TXT"));
    t.terminal.Type("Q");
    CatalogArchives(t.app);
    return host.ReadFile("CAT/CATALOG.TXT");
  }

  // The inside of the run window as it stood when the i-th key was read.
  std::vector<std::string> WindowAtKey(std::size_t key) const {
    std::vector<std::string> lines;
    const CellGrid& grid = t.terminal.screensAtKeys().at(key);
    for (int row = 7; row <= 23; ++row) {
      std::string text = RowText(grid, row, 56, 78);
      text.erase(text.find_last_not_of(' ') + 1);
      if (!text.empty()) lines.push_back(text);
    }
    return lines;
  }
  // The title in the window's frame then: the text between "[" and "]".
  std::string TitleAtKey(std::size_t key) const {
    const std::string frame = RowText(t.terminal.screensAtKeys().at(key), 6, 54, 79);
    const std::size_t open = frame.find('[');
    if (open == std::string::npos) return "";
    return frame.substr(open + 1, frame.find(']') - open - 1);
  }
  std::string PromptAtKey(std::size_t key) const {
    std::string row = RowText(t.terminal.screensAtKeys().at(key), 3);
    return row.erase(row.find_last_not_of(' ') + 1);
  }

  TempTree host;
  BasicTestApp<RecordingTerminal> t;
};

// Notes the inside of the run window as it stands when each command starts.
class WindowRecordingInterpreter : public CommandInterpreter {
 public:
  WindowRecordingInterpreter(Drives& drives, TextScreen& screen)
      : CommandInterpreter(drives, screen), screen_(screen) {}
  void Run(std::string_view commandLine) override {
    std::string window;
    for (int row = 7; row <= 23; ++row) {
      std::string text = screen_.RowText(row, 56, 78);
      text.erase(text.find_last_not_of(' ') + 1);
      if (!text.empty()) window += text + "\n";
    }
    windows.push_back(window);
    CommandInterpreter::Run(commandLine);
  }
  std::vector<std::string> windows;

 private:
  TextScreen& screen_;
};

class ImageKindRunTest : public ImageRunTest,
                         public ::testing::WithParamInterface<testing::DiskKind> {};

TEST_P(ImageKindRunTest, GivesTheLinesOfTheSameFilesInADirectory) {
  const TempTree disk;
  FillDisk(disk, "files", "one");
  const std::string image = disk.At(std::string("disk.") + GetParam().name);
  GetParam().make(image, disk.At("files"), kLabel);
  testing::SetUtcTime(image, "2001-09-09 01:46:40");
  const std::string before = FileBytes(image);

  t.drives.Map('A', disk.At("files"));
  t.drives.SetLabel('A', kLabel);
  const std::string fromDirectory = CatalogueOnce();
  const std::vector<std::string> directoryWindow = WindowAtKey(0);
  ASSERT_NE(fromDirectory, "");

  t.drives.Insert('A', Open(image));
  EXPECT_EQ(CatalogueOnce(), fromDirectory);
  EXPECT_EQ(WindowAtKey(1), directoryWindow);
  EXPECT_EQ(TitleAtKey(1), std::filesystem::path(image).filename().string());
  EXPECT_TRUE(std::find(directoryWindow.begin(), directoryWindow.end(), "  (cannot be read)") !=
              directoryWindow.end())
      << "NOTARC.ARC";
  EXPECT_FALSE(host.Exists("TMP/temp0.$$$") || host.Exists("TMP/temp1.$$$"));

  EXPECT_EQ(FileBytes(image), before);
  struct stat status {};
  ASSERT_EQ(::stat(image.c_str(), &status), 0);
  EXPECT_EQ(status.st_mtime, 1'000'000'000);
}

INSTANTIATE_TEST_SUITE_P(Kinds, ImageKindRunTest, ::testing::ValuesIn(testing::DiskKinds()),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(ImageRunTest, CatalogueAndTemporaryFilesOnAnImageAreRefusedAsWriteProtected) {
  const TempTree disk;
  FillDisk(disk, "files", "one");
  const std::string image = disk.At("disk.img");
  testing::MakeFatImage(image, disk.At("files"), {12, 1440, kLabel, 0});
  testing::SetUtcTime(image, "2001-09-09 01:46:40");
  const std::string before = FileBytes(image);
  t.drives.Insert('A', Open(image));
  struct Case {
    Settings settings;
    std::string message;
  };
  const Case cases[] = {
      {{"A:", "A:\\", "C:\\TMP", "CATALOG.TXT"}, "Cannot use A:\\CATALOG.TXT: Write protect error"},
      {{"A:", "C:\\CAT", "A:\\SUB", "CATALOG.TXT"},
       "Cannot use A:\\SUB\\temp0.$$$: Write protect error"},
  };
  std::size_t key = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    t.app.settings = c.settings;
    t.terminal.Type(" ");
    CatalogArchives(t.app);
    EXPECT_EQ(t.terminal.KeysLeft(), 0u) << "the run ended after the message";
    EXPECT_EQ(PromptAtKey(key), c.message);
    // The message above is the only word of it: no second one in the window.
    for (const std::string& line : WindowAtKey(key)) {
      EXPECT_EQ(line.find("rror"), std::string::npos) << line;
    }
    ++key;
  }
  EXPECT_FALSE(host.Exists("CAT/CATALOG.TXT"));
  EXPECT_FALSE(host.Exists("TMP/temp0.$$$") || host.Exists("TMP/temp1.$$$"));
  EXPECT_EQ(FileBytes(image), before);
  struct stat status {};
  ASSERT_EQ(::stat(image.c_str(), &status), 0);
  EXPECT_EQ(status.st_mtime, 1'000'000'000);
}

// Three disks through drive A: a floppy, a directory and a CD, each with its
// own label; Continue after the last finds the drive empty.
TEST_F(ImageRunTest, TheChangerPutsEachDiskInTurnAndThenLeavesTheDriveEmpty) {
  const TempTree disks;
  FillDisk(disks, "one", "one");
  FillDisk(disks, "two", "two");
  FillDisk(disks, "three", "three");
  testing::MakeFatImage(disks.At("a-rather-long-name-1.img"), disks.At("one"),
                        {12, 1440, "FIRST", 0});
  testing::MakeIsoImage(disks.At("cd.iso"), disks.At("three"), {"THIRD", true, false});

  // What each gives alone, from a directory with its label.
  std::string expected;
  for (const auto& [dir, label] :
       {std::pair{"one", "FIRST"}, {"two", "SECOND"}, {"three", "THIRD"}}) {
    t.drives.Map('A', disks.At(dir));
    t.drives.SetLabel('A', label);
    expected += CatalogueOnce();
  }
  std::filesystem::remove(host.At("CAT/CATALOG.TXT"));
  const std::size_t firstKey = t.terminal.screensAtKeys().size();

  t.drives.FixLabel('A', "");
  DiskChanger changer('A',
                      {disks.At("a-rather-long-name-1.img"), disks.At("two"), disks.At("cd.iso")},
                      [&](const std::string& path, std::string& error, std::size_t volume) {
                        std::optional<Disk> disk = OpenDisk(path, error, volume);
                        if (disk && path == disks.At("two")) disk->label = "SECOND";
                        return disk;
                      });
  changer.InsertNext(t.drives);
  t.app.changer = &changer;
  t.terminal.TypeKeys({"C", "C", "C", "Q"});
  CatalogArchives(t.app);
  EXPECT_EQ(t.terminal.KeysLeft(), 0u);
  EXPECT_EQ(host.ReadFile("CAT/CATALOG.TXT"), expected);

  const char* titles[] = {"a-rather-long-name-1.", "two", "cd.iso", ""};
  const char* volumes[] = {"Volume: FIRST", "Volume: SECOND", "Volume: THIRD", nullptr};
  for (std::size_t disk = 0; disk < 4; ++disk) {
    SCOPED_TRACE(disk);
    const std::vector<std::string> window = WindowAtKey(firstKey + disk);
    EXPECT_EQ(TitleAtKey(firstKey + disk), titles[disk]);
    if (volumes[disk] != nullptr) {
      ASSERT_FALSE(window.empty());
      EXPECT_EQ(window.front(), volumes[disk]);
    } else {
      // The message is wrapped to the window's width.
      ASSERT_GE(window.size(), 2u);
      EXPECT_EQ(window[0] + " " + window[1], "Not ready reading drive A");
    }
  }
  EXPECT_TRUE(t.drives.IsEmpty('A'));
  EXPECT_FALSE(host.Exists("TMP/temp0.$$$") || host.Exists("TMP/temp1.$$$"));
}

// What a damaged image gives: the lines of what can be read, the lines of
// the same files from the whole image, and a note in the window for what
// cannot be read.
TEST_F(ImageRunTest, ADamagedImageGivesWhatCanBeReadAndSaysWhatCannot) {
  const TempTree disk;
  FillDisk(disk, "files", "one");
  const std::string floppy = disk.At("disk.img");
  const std::string cd = disk.At("cd.iso");
  testing::MakeFatImage(floppy, disk.At("files"), {12, 1440, kLabel, 0});
  testing::MakeIsoImage(cd, disk.At("files"), {kLabel, false, false});
  t.drives.Insert('A', Open(floppy));
  const std::string whole = CatalogueOnce();
  // arc keeps its members sorted by name: GAMES.ARC's lines come first.
  const std::string games = whole.substr(0, whole.find("EMPTY.DAT   , TOOLS"));
  const std::string tools = whole.substr(games.size());
  ASSERT_NE(games, "");
  ASSERT_NE(tools, "");

  // On mkfs.fat's floppy GAMES.ARC, copied first, starts at cluster 2; its
  // FAT12 entry (bytes 3 and 4 of each FAT, at sectors 1 and 10) is made to
  // lead back to cluster 2, so its chain loops after its first 512 bytes.
  // Those hold every member's header (arc sorts them: CHESS.EXE, END.TXT,
  // MOVES.TXT, whose 3000 bytes follow), but not the end marker: every line
  // comes, and the archive is reported damaged.
  for (const std::uint64_t fat : {512u, 10u * 512u}) {
    testing::PatchFile(floppy, fat + 3, {0x02, 0x40});
  }
  t.drives.Insert('A', Open(floppy));
  const std::string looped = CatalogueOnce();
  std::vector<std::string> window = WindowAtKey(t.terminal.screensAtKeys().size() - 1);
  EXPECT_EQ(looped, whole);
  EXPECT_TRUE(std::find(window.begin(), window.end(), "  (damaged archive)") != window.end())
      << ::testing::PrintToString(window);

  // The CD cut short inside TOOLS.ARC, the last file genisoimage wrote.
  const std::string bytes = FileBytes(cd);
  const std::size_t at = bytes.find(FileBytes(disk.At("files/TOOLS.ARC")));
  ASSERT_NE(at, std::string::npos);
  std::filesystem::resize_file(cd, at + 20);
  t.drives.Insert('A', Open(cd));
  EXPECT_EQ(CatalogueOnce(), games);
  window = WindowAtKey(t.terminal.screensAtKeys().size() - 1);
  EXPECT_TRUE(std::find(window.begin(), window.end(), "  (damaged archive)") != window.end())
      << ::testing::PrintToString(window);
}

// A CD whose root claims more bytes than the image holds: its archives are
// catalogued, and the window says that the directory was not read whole.
TEST_F(ImageRunTest, ARootDirectoryPastTheEndGivesItsArchivesAndSaysSo) {
  const TempTree disk;
  FillDisk(disk, "files", "one");
  const std::string cd = disk.At("cd.iso");
  testing::MakeIsoImage(cd, disk.At("files"), {kLabel, false, false});
  t.drives.Insert('A', Open(cd));
  const std::string whole = CatalogueOnce();
  ASSERT_NE(whole, "");

  // The root's record in the primary volume descriptor (sector 16): its
  // data length, both-endian, at byte 156 + 10.
  testing::PatchFile(cd, 16 * 2048 + 156 + 10, {0x00, 0x00, 0x00, 0x7F});
  BasicTestApp<RecordingTerminal, WindowRecordingInterpreter> u;
  u.drives.Insert('A', Open(cd));
  u.drives.Map('C', host.path());
  u.app.settings = t.app.settings;
  std::filesystem::remove(host.At("CAT/CATALOG.TXT"));
  u.terminal.Type("Q");
  CatalogArchives(u.app);
  // What lies past the root's extent is read as more of it: here the
  // records of SUB, whose INNER.ARC is then catalogued too, as DOS, reading
  // as much as the root claims, would have listed it.
  const std::string damaged = host.ReadFile("CAT/CATALOG.TXT");
  std::istringstream lines(whole);
  for (std::string line; std::getline(lines, line);) {
    EXPECT_NE(damaged.find(line + "\n"), std::string::npos) << line;
  }
  // dir says so as it runs: the window shows it when the first archive is
  // listed.
  ASSERT_GE(u.interpreter.windows.size(), 2u);
  EXPECT_NE(
      u.interpreter.windows[1].find("Damaged disk: directory\nruns past the end of\nthe image\n"),
      std::string::npos)
      << u.interpreter.windows[1];
}

// A FAT32 root is a cluster chain like any directory: led out of the volume
// after its first cluster, the archives listed there are catalogued and the
// window says why the rest are not.
TEST_F(ImageRunTest, ARootDirectoryWhoseChainBreaksGivesItsFirstArchivesAndSaysSo) {
  const TempTree disk;
  disk.MakeDirectory("files");
  testing::MakeArcArchive(disk.At("files/A00.ARC"), {{"ONE.TXT", "one", "1990-01-02 03:04:06"}});
  constexpr int kArchives = 40;
  for (int n = 1; n < kArchives; ++n) {
    char name[16];
    std::snprintf(name, sizeof name, "files/A%02d.ARC", n);
    std::filesystem::copy_file(disk.At("files/A00.ARC"), disk.At(name));
  }
  const std::string image = disk.At("disk.img");
  testing::MakeFatImage(image, disk.At("files"), {32, 65536, kLabel, 0});
  const std::string boot = FileBytes(image).substr(0, 512);
  const auto byte = [&](std::size_t at) {
    return std::uint32_t{static_cast<std::uint8_t>(boot[at])};
  };
  const std::uint32_t bytesPerSector = byte(11) | byte(12) << 8;
  const std::uint32_t perCluster = byte(13) * bytesPerSector / 32;  // entries in a cluster
  const std::uint32_t reserved = byte(14) | byte(15) << 8;
  const std::uint32_t fatSectors = byte(36) | byte(37) << 8 | byte(38) << 16 | byte(39) << 24;
  const std::uint32_t rootCluster = byte(44) | byte(45) << 8 | byte(46) << 16 | byte(47) << 24;
  ASSERT_LT(perCluster, static_cast<std::uint32_t>(kArchives)) << "the root spans clusters";
  for (std::uint32_t fat = 0; fat < byte(16); ++fat) {
    const std::uint64_t at =
        (std::uint64_t{reserved} + fat * fatSectors) * bytesPerSector + rootCluster * 4;
    testing::PatchFile(image, at, {0, 0, 0xF0, 0});  // a cluster past the end of the volume
  }

  BasicTestApp<RecordingTerminal, WindowRecordingInterpreter> u;
  u.drives.Insert('A', Open(image));
  u.drives.Map('C', host.path());
  u.app.settings = t.app.settings;
  u.terminal.Type("Q");
  CatalogArchives(u.app);
  const std::string catalogue = host.ReadFile("CAT/CATALOG.TXT");
  // The label entry takes the first slot of the first cluster.
  EXPECT_EQ(std::count(catalogue.begin(), catalogue.end(), '\n'), perCluster - 1);
  EXPECT_TRUE(catalogue.starts_with("ONE.TXT     , A00, UTILS 2, ")) << catalogue;
  ASSERT_GE(u.interpreter.windows.size(), 2u);
  EXPECT_TRUE(
      u.interpreter.windows[1].starts_with("Damaged disk:\ndirectory's cluster\nchain is broken\n"))
      << u.interpreter.windows[1];
}

}  // namespace
}  // namespace mirnovet

namespace mirnovet {
namespace {

// A hard disk with C: and D: as primary partitions and E: as a logical one:
// each volume, opened by its number, gives the lines of its own files from
// a directory with its label, in DOS's order.
TEST_F(ImageRunTest, EveryFatPartitionOfAHardDiskIsADiskOfItsOwnInDosOrder) {
  const TempTree disk;
  FillDisk(disk, "c", "c");
  FillDisk(disk, "d", "d");
  FillDisk(disk, "e", "e");
  const std::string image = disk.At("hd.img");
  testing::MakePartitionedDisk(image, {disk.At("c"), disk.At("d")}, {disk.At("e")},
                               {"DRIVE C", "DRIVE D", "DRIVE E"});
  const char* dirs[] = {"c", "d", "e"};
  const char* labels[] = {"DRIVE C", "DRIVE D", "DRIVE E"};
  for (std::size_t volume = 0; volume < 3; ++volume) {
    SCOPED_TRACE(volume);
    t.drives.Map('A', disk.At(dirs[volume]));
    t.drives.SetLabel('A', labels[volume]);
    const std::string fromDirectory = CatalogueOnce();
    std::string error;
    std::optional<Disk> opened = OpenDisk(image, error, volume);
    ASSERT_TRUE(opened) << error;
    EXPECT_EQ(opened->volume, volume);
    EXPECT_EQ(opened->volumes, 3u);
    EXPECT_EQ(opened->label, labels[volume]);
    t.drives.Insert('A', *opened);
    EXPECT_EQ(CatalogueOnce(), fromDirectory);
  }
  std::string error;
  EXPECT_FALSE(OpenDisk(image, error, 3));
  EXPECT_NE(error, "");
}

// Damage inside an archive on a FAT floppy: its chain broken after the
// cluster that holds the first members' headers. Those members are
// catalogued as from the whole image, the rest are not, and the window
// says the archive is damaged.
TEST_F(ImageRunTest, AFatFileWhoseChainBreaksGivesTheMembersBeforeTheBreak) {
  const TempTree disk;
  disk.MakeDirectory("files");
  // Stored members of 600 bytes of noise each: the headers of the first
  // lie in the first 1,024 bytes (two clusters).
  testing::MakeArcArchive(disk.At("files/BIG.ARC"), {{"A.BIN", Noise(600), "1991-01-01 00:00:00"},
                                                     {"B.BIN", Noise(601), "1991-01-01 00:00:02"},
                                                     {"C.BIN", Noise(602), "1991-01-01 00:00:04"},
                                                     {"D.BIN", Noise(603), "1991-01-01 00:00:06"}});
  const std::string floppy = disk.At("disk.img");
  testing::MakeFatImage(floppy, disk.At("files"), {12, 1440, kLabel, 0});
  t.drives.Insert('A', Open(floppy));
  const std::string whole = CatalogueOnce();
  ASSERT_EQ(std::count(whole.begin(), whole.end(), '\n'), 4);
  // BIG.ARC starts at cluster 2; cluster 3 is made the end of its chain, so
  // 1,024 bytes of it are there (FAT12 entry 3: the high nibble of byte 4
  // and byte 5 of each FAT).
  for (const std::uint64_t fat : {512u, 10u * 512u}) {
    const std::string bytes = FileBytes(floppy).substr(fat + 4, 1);
    testing::PatchFile(floppy, fat + 4,
                       {static_cast<std::uint8_t>((bytes[0] & 0x0F) | 0xF0), 0xFF});
  }
  t.drives.Insert('A', Open(floppy));
  const std::string cut = CatalogueOnce();
  std::size_t lines = 0;
  for (std::size_t at = 0; (at = cut.find('\n', at)) != std::string::npos; ++at) ++lines;
  EXPECT_GE(lines, 1u);
  EXPECT_LT(lines, 4u);
  EXPECT_TRUE(whole.starts_with(cut)) << cut;
  const std::vector<std::string> window = WindowAtKey(t.terminal.screensAtKeys().size() - 1);
  EXPECT_TRUE(std::find(window.begin(), window.end(), "  (damaged archive)") != window.end())
      << ::testing::PrintToString(window);
}

// A CD whose root claims more bytes than the image holds: genisoimage puts
// SUB's directory right after the root's, and its archive must not be
// catalogued as one of the root's.
TEST_F(ImageRunTest, ACdRootThatClaimsTooMuchLetsNoEntryOfAnotherDirectoryIn) {
  const TempTree disk;
  FillDisk(disk, "files", "one");
  const std::string cd = disk.At("cd.iso");
  testing::MakeIsoImage(cd, disk.At("files"), {kLabel, false, false});
  t.drives.Insert('A', Open(cd));
  const std::string whole = CatalogueOnce();
  testing::PatchFile(cd, 16 * 2048 + 156 + 10, {0x00, 0x00, 0x00, 0x7F});
  t.drives.Insert('A', Open(cd));
  const std::string damaged = CatalogueOnce();
  EXPECT_EQ(damaged, whole);
  EXPECT_EQ(damaged.find("INNER"), std::string::npos);
}

// What is no disk says what it is not, and a disk in a container that
// cannot be read says why.
TEST(ContainerRefusalTest, SaysWhatAFileIsNot) {
  const TempTree tree;
  tree.WriteFile("content/A.TXT", "a");
  tree.WriteFile("README.TXT", "no disk here\r\n");
  testing::MakeZip(tree.At("text.zip"), {tree.At("README.TXT")});
  testing::MakeGzip(tree.At("README.TXT"), tree.At("text.gz"));
  {
    std::ofstream(tree.At("cut.gz"), std::ios::binary)
        << FileBytes(tree.At("text.gz")).substr(0, 20);
  }
  testing::MakeIsoImage(tree.At("plain.iso"), tree.At("content"), {"CD", false, false});
  testing::MakeRawCd(tree.At("plain.iso"), tree.At("form2.bin"), true, 2352);
  // Every sector's submode made form 2 (bit 5 of the subheader's third byte).
  const std::uint64_t sectors = std::filesystem::file_size(tree.At("form2.bin")) / 2352;
  for (std::uint64_t s = 0; s < sectors; ++s) {
    testing::PatchFile(tree.At("form2.bin"), s * 2352 + 18, {0x28});
    testing::PatchFile(tree.At("form2.bin"), s * 2352 + 22, {0x28});
  }
  std::ofstream(tree.At("audio.cue")) << "FILE \"AUDIO.BIN\" BINARY\r\n  TRACK 01 AUDIO\r\n"
                                      << "    INDEX 01 00:00:00\r\n";
  std::ofstream(tree.At("lost.cue")) << "FILE \"LOST.BIN\" BINARY\r\n  TRACK 01 MODE1/2352\r\n"
                                     << "    INDEX 01 00:00:00\r\n";
  const struct {
    const char* file;
    std::string error;
  } cases[] = {
      {"text.zip", "not a disk image: a ZIP file holding no image"},
      {"text.gz", "not a disk image: a gzip file holding no disk of a known kind"},
      {"cut.gz", "not a disk image: a gzip file cut short"},
      {"form2.bin",
       "a CD image of an unsupported mode 2 form (form 2 sectors hold no CD-ROM data)"},
      {"audio.cue", "not a disk image: a CUE sheet naming no data track (an audio CD)"},
      {"lost.cue",
       "a CUE sheet whose data file LOST.BIN cannot be read: No such file or directory"},
      {"README.TXT", std::string(kNoDisk)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    std::string error;
    EXPECT_FALSE(OpenDisk(tree.At(c.file), error));
    EXPECT_EQ(error, c.error);
  }
}

}  // namespace
}  // namespace mirnovet
