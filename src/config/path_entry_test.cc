#include "config/path_entry.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>

#include "catalogue/cataloguing_run.h"
#include "config/setup_menu.h"
#include "platform/drives/disk.h"
#include "platform/drives/drives.h"
#include "support/disk_images.h"
#include "support/grid_text.h"
#include "support/temp_tree.h"
#include "support/test_app.h"

namespace mirnovet {
namespace {

using testing::TempTree;

// Drive B: is a temporary tree holding ARC and a deeper directory; C: is
// another with the current directory WORK.
class PathEntryTest : public ::testing::Test {
 protected:
  PathEntryTest() {
    b.MakeDirectory("ARC");
    b.MakeDirectory("COLLECTIONS/OLD DISKS");
    c.MakeDirectory("WORK/ARC");
    t.app.drives.Map('B', b.path());
    t.app.drives.Map('C', c.path());
    t.app.drives.SetCurrent('C', "WORK");
    t.screen.ClearScreen();
  }

  // Types `entry` for the archive path, then, if it is turned down, a key
  // for the error screen and the entry "B:" to end the prompt.
  bool Accepts(const std::string& entry) {
    t.app.settings.archivePath = "A:";
    t.terminal.TypeText(entry);
    t.terminal.TypeKeys({keys::kEnter, " ", "B", ":", keys::kEnter});
    ChangeArchivePath(t.app);
    const bool accepted = t.terminal.KeysLeft() == 4;
    while (t.terminal.KeysLeft() > 0) t.screen.PollKey();
    return accepted;
  }

  TempTree b, c;
  TestApp t;
};

TEST_F(PathEntryTest, EntriesAreAcceptedOrTurnedDownAndStoredInUpperCase) {
  struct Case {
    std::string typed;
    bool accepted;
    std::string stored;
  } cases[] = {
      {"B:", true, "B:"},
      {"B:\\", true, "B:"},
      {"b:\\arc", true, "B:\\ARC"},
      {"B:\\ARC\\", true, "B:\\ARC"},
      {"C:\\WORK\\ARC", true, "C:\\WORK\\ARC"},
      {"B:\\collections\\old disks", true, "B:\\COLLECTIONS\\OLD DISKS"},
      {"\\", false, "B:"},  // cut to empty, which names no directory
      {"", false, "B:"},
      {"ARC", false, "B:"},    // relative names are turned down unseen
      {"C:ARC", false, "B:"},  // though C:ARC exists
      {"\\ARC", false, "B:"},
      {"B:\\NOPE", false, "B:"},
      {"Q:\\", false, "B:"},  // a drive that is not ready
      {"X", false, "B:"},
      {"B:\\ARC/", true, "B:\\ARC"},  // '/' is a separator as '\\' is
      {"b:/arc", true, "B:\\ARC"},
      {"B:\\.\\ARC\\..\\ARC", true, "B:\\ARC"},  // stored as the path it names
      {"B:\\ARC\\..", true, "B:"},
  };
  for (const Case& entry : cases) {
    const bool accepted = Accepts(entry.typed);
    EXPECT_EQ(accepted, entry.accepted) << entry.typed;
    const std::string shown = entry.accepted ? entry.stored : "B:";
    EXPECT_EQ(t.app.settings.archivePath, shown) << entry.typed;
    std::string field = shown.substr(0, 14);
    field.resize(15, ' ');
    EXPECT_EQ(t.screen.RowText(7, 19, 33), field) << entry.typed;
  }
}

TEST_F(PathEntryTest, AColonAfterACharacterThatIsNoLetterNamesNoDrive) {
  // DOS's drive arithmetic would read $ as D and 1 as Q.
  t.app.drives.Map('D', b.path());
  t.app.drives.Map('Q', b.path());
  for (const std::string typed : {"$:\\arc", "1:\\arc", "$:"}) {
    EXPECT_FALSE(Accepts(typed)) << typed;
    EXPECT_EQ(t.app.settings.archivePath, "B:") << typed;
  }
  EXPECT_TRUE(Accepts("d:\\arc"));
}

// DOS counts the names that "dir" shows: long host names reached by their
// aliases fit, and "." components count for nothing.
TEST_F(PathEntryTest, TheLengthLimitCountsTheDosPath) {
  b.MakeDirectory("longdirectorynamenumber1/anotherlongdirectoryname2/thirdlongdirectoryname3");
  std::string dots = "B:\\";
  while (dots.size() < 76) dots += ".\\";
  struct Case {
    std::string typed;
    bool accepted;
    std::string stored;
  } cases[] = {
      {"b:\\longdi~1\\anothe~1\\thirdl~1", true, "B:\\LONGDI~1\\ANOTHE~1\\THIRDL~1"},
      // The long names themselves are 76 characters: the aliases are stored.
      {"b:\\longdirectorynamenumber1\\anotherlongdirectoryname2\\thirdlongdirectoryname3", true,
       "B:\\LONGDI~1\\ANOTHE~1\\THIRDL~1"},
      {dots + "ARC", true, "B:\\ARC"},
  };
  for (const Case& entry : cases) {
    EXPECT_EQ(Accepts(entry.typed), entry.accepted) << entry.typed;
    EXPECT_EQ(t.app.settings.archivePath, entry.accepted ? entry.stored : "B:") << entry.typed;
  }
}

TEST_F(PathEntryTest, ADirectoryDeeperThanDosAllowsIsTurnedDown) {
  const std::string deep = "ABCDEFGH/ABCDEFGH/ABCDEFGH/ABCDEFGH/ABCDEFGH/ABCDEFGH/ABCDEFGH";
  b.MakeDirectory(deep + "/X");
  EXPECT_TRUE(Accepts("B:/" + deep));          // 62 characters after "B:\\"
  EXPECT_FALSE(Accepts("B:/" + deep + "/X"));  // 64
}

TEST_F(PathEntryTest, NothingTypedIsLeftBesideTheMenuBar) {
  const std::string longPath =
      "C:\\WORK\\ARC\\.\\.\\.\\.\\.\\.\\.\\.\\.\\.\\.\\.\\.\\.\\.\\.\\.\\.\\.\\.";
  t.app.settings.catalogPath = longPath + "\\..";
  t.terminal.TypeText(longPath);
  t.terminal.Type(keys::kEnter);
  ChangeCatalogPath(t.app);
  EXPECT_EQ(t.app.settings.catalogPath, "C:\\WORK\\ARC");
  EXPECT_EQ(t.screen.RowText(3, 59, 80), std::string(22, ' '));
  EXPECT_EQ(t.screen.RowText(4, 59, 80), std::string(22, ' '));
}

TEST_F(PathEntryTest, AOneCharacterEntryIsTestedInTheCurrentDirectory) {
  c.MakeDirectory("WORK/Z");
  EXPECT_TRUE(Accepts("z"));
  EXPECT_EQ(t.app.settings.archivePath, "Z");
}

TEST_F(PathEntryTest, TheErrorScreenAndThePromptAfterARejection) {
  RecordingTestApp r;
  r.app.drives.Map('B', b.path());
  r.screen.ClearScreen();
  r.app.settings.catalogPath = "B:";
  r.terminal.TypeText("b:\\nope\\");
  r.terminal.TypeKeys({keys::kEnter, "x", "b", ":", "\\", "a", "r", "c", keys::kEnter});
  ChangeCatalogPath(r.app);
  const auto& screens = r.terminal.screensAtKeys();
  // screens[9] is the screen as the error's key was read.
  ASSERT_GE(screens.size(), 10u);
  EXPECT_EQ(RowText(screens[9], 3).substr(0, 23), "Subdirectory not found ");
  EXPECT_EQ(RowText(screens[9], 4).substr(0, 29), "Press any key to continue... ");
  EXPECT_EQ(RowText(screens[9], 1).substr(71, 5), "ERROR");
  EXPECT_EQ(screens[9][0][71].attribute, HighlightAttribute + BlinkBit);
  EXPECT_EQ(RowText(screens[10], 3).substr(0, 22), "Current path: b:\\nope ");
  EXPECT_EQ(RowText(screens[10], 1).substr(71, 4), "MENU");
  EXPECT_EQ(r.terminal.tones(), (std::vector<ToneRecord>{{160, 5}}));
  EXPECT_EQ(r.app.settings.catalogPath, "B:\\ARC");
}

TEST_F(PathEntryTest, ThePanelFieldShowsAtMost14Characters) {
  t.screen.Locate(8, 18);
  t.screen.PrintText("C:\\SOMETHING\\VERY\\LONG");
  t.app.settings.catalogPath = "C:\\WORK";
  t.terminal.TypeText("b:\\collections\\old disks");
  t.terminal.Type(keys::kEnter);
  ChangeCatalogPath(t.app);
  EXPECT_EQ(t.app.settings.catalogPath, "B:\\COLLECTIONS\\OLD DISKS");
  // Nothing of the longer old value is left beside the new one.
  EXPECT_EQ(t.screen.RowText(8, 18, 80), "B:\\COLLECTIONS" + std::string(49, ' '));
}

TEST_F(PathEntryTest, TheCurrentPathIsShownBeforeThePrompt) {
  t.app.settings.temporaryPath = "C:\\WORK";
  t.terminal.TypeText("B:");
  t.terminal.Type(keys::kEnter);
  ChangeTemporaryPath(t.app);
  EXPECT_EQ(t.screen.RowText(3, 1, 22), "Current path: C:\\WORK ");
  EXPECT_EQ(t.screen.RowText(4, 1, 29), "Enter new Drive and Path: B: ");
  EXPECT_EQ(t.screen.RowText(9, 21, 36), "B:              ");
}

TEST_F(PathEntryTest, SetupMenuSelectionsAfterEachChangeEscAndQuit) {
  RecordingTestApp r;
  r.app.drives.Map('B', b.path());
  r.screen.ClearScreen();
  r.terminal.TypeKeys({"c", "B", ":", keys::kEnter, keys::kEsc, "T", "B", ":", keys::kEnter, "A",
                       "B", ":", keys::kEnter, "Q"});
  SetupMenu(r.app);
  EXPECT_EQ(r.terminal.KeysLeft(), 0u);
  const auto& screens = r.terminal.screensAtKeys();
  // The keys that a menu read: c, Esc, T, A, Q.
  EXPECT_EQ(HighlightedName(screens[0]), "Archives");
  EXPECT_EQ(HighlightedName(screens[4]), "Catalog");
  EXPECT_EQ(HighlightedName(screens[5]), "Archives");
  EXPECT_EQ(HighlightedName(screens[9]), "Temporary files");
  EXPECT_EQ(HighlightedName(screens[13]), "Archives");
  EXPECT_EQ(r.app.settings.catalogPath, "B:");
  EXPECT_EQ(r.app.settings.temporaryPath, "B:");
  EXPECT_EQ(r.app.settings.archivePath, "B:");
}

}  // namespace
}  // namespace mirnovet

namespace mirnovet {
namespace {

TEST_F(PathEntryTest, ALowerCaseDirectoryTypedInLowerCaseIsTheOneTheRunUses) {
  b.MakeDirectory("newcat");
  b.MakeDirectory("disk");
  b.WriteFile("disk/EMPTY.ARC", std::string("\x1a\x00", 2));
  t.app.settings = {"B:\\DISK", "B:", "B:", "CATALOG.TXT"};
  t.terminal.TypeText("b:\\newcat");
  t.terminal.TypeKeys({keys::kEnter, "Q"});
  ChangeCatalogPath(t.app);
  EXPECT_EQ(t.app.settings.catalogPath, "B:\\NEWCAT");
  CatalogArchives(t.app);
  EXPECT_TRUE(b.Exists("newcat/CATALOG.TXT"));
}

// A disk image finds its names whatever their case; what is stored is the
// disk's own upper-case name, as on any drive.
TEST_F(PathEntryTest, ADirectoryOfADiskImageTypedInLowerCaseIsStoredInUpperCase) {
  b.MakeDirectory("files/SUB/DEEPER");
  testing::MakeFatImage(b.At("disk.img"), b.At("files"), {12, 1440, "", 0});
  std::string error;
  const std::optional<Disk> disk = OpenDisk(b.At("disk.img"), error);
  ASSERT_TRUE(disk.has_value()) << error;
  t.app.drives.Insert('A', *disk);
  for (const auto& [typed, stored] :
       {std::pair{"a:\\sub", "A:\\SUB"}, {"a:\\Sub\\deeper", "A:\\SUB\\DEEPER"}}) {
    t.terminal.TypeText(typed);
    t.terminal.Type(keys::kEnter);
    ChangeArchivePath(t.app);
    EXPECT_EQ(t.app.settings.archivePath, stored) << typed;
  }
}

TEST_F(PathEntryTest, NamesThatDifferOnlyInCaseKeepTheTestedDirectory) {
  b.MakeDirectory("TOOLS");
  b.MakeDirectory("tools");
  t.terminal.TypeText("b:\\tools");
  t.terminal.Type(keys::kEnter);
  ChangeArchivePath(t.app);
  EXPECT_EQ(t.app.settings.archivePath, "B:\\TOOLS~1");
  const auto used = t.app.drives.Resolve(t.app.settings.archivePath);
  ASSERT_TRUE(used.has_value());
  EXPECT_EQ(used->hostPath, b.At("tools"));
}

}  // namespace
}  // namespace mirnovet
