// A stored path keeps naming the directory that was tested: Setup stores an
// alias or an upper-case form, start-up the directory it started in, and a
// run or Directory that finds the stored text leading elsewhere or nowhere
// says so and reads nothing, never another directory.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "catalogue/archive_listing.h"
#include "catalogue/cataloguing_run.h"
#include "config/path_entry.h"
#include "platform/drives/disk.h"
#include "platform/drives/disk_changer.h"
#include "platform/terminal/pc_keys.h"
#include "shell/startup.h"
#include "support/arc_bytes.h"
#include "support/grid_text.h"
#include "support/temp_tree.h"
#include "support/test_app.h"

namespace mirnovet {
namespace {

using testing::TempTree;

std::string OneArchive(const char* member) {
  testing::Bytes bytes;
  testing::Append(bytes, testing::Member(member, 3));
  testing::Append(bytes, testing::EndMarker());
  return {bytes.begin(), bytes.end()};
}

// D: holds TOOLS and tools side by side, each with an archive; C: is where
// the catalogue and the temporary files go.
class StoredPathTest : public ::testing::Test {
 protected:
  StoredPathTest() {
    d.WriteFile("TOOLS/UPPER.ARC", OneArchive("UPPER.TXT"));
    d.WriteFile("tools/LOWER.ARC", OneArchive("LOWER.TXT"));
    c.MakeDirectory("CAT");
    r.app.drives.Map('C', c.path());
    r.app.drives.Map('D', d.path());
    r.app.settings = {"D:", "C:\\CAT", "C:\\CAT", "CATALOG.TXT"};
    r.screen.ClearScreen();
  }

  // Setup's change of one path: `entry` typed and accepted.
  void Choose(void (*change)(App&), const std::string& entry) {
    r.terminal.TypeText(entry);
    r.terminal.Type(keys::kEnter);
    change(r.app);
  }

  // Row 3 as the last key was read: the message a run or Directory waited on.
  std::string MessageAtLastKey() const {
    if (r.terminal.screensAtKeys().empty()) return "";
    const std::string row = RowText(r.terminal.screensAtKeys().back(), 3);
    return row.substr(0, row.find_last_not_of(' ') + 1);
  }

  // A run that stops at a message, answered by a key.
  std::string RunMessage() {
    r.terminal.TypeKeys({" "});
    CatalogArchives(r.app);
    EXPECT_EQ(r.terminal.KeysLeft(), 0u);
    return MessageAtLastKey();
  }

  std::string DirectoryMessage() {
    r.terminal.TypeKeys({keys::kEnter, " "});  // *.ARC, then a key for what it shows
    ListArchives(r.app);
    EXPECT_EQ(r.terminal.KeysLeft(), 0u);
    return MessageAtLastKey();
  }

  TempTree c, d;
  RecordingTestApp r;
};

TEST_F(StoredPathTest, AnAliasThatComesToNameASiblingIsRefusedNeverRead) {
  Choose(ChangeArchivePath, "d:\\tools");
  ASSERT_EQ(r.app.settings.archivePath, "D:\\TOOLS~1");
  // Until something changes the alias names what was tested.
  r.terminal.TypeKeys({"Q"});
  CatalogArchives(r.app);
  EXPECT_NE(c.ReadFile("CAT/CATALOG.TXT").find("LOWER.TXT"), std::string::npos);
  std::filesystem::remove(c.At("CAT/CATALOG.TXT"));

  // A sibling Tools comes before tools in the host's order and takes its
  // alias: D:\TOOLS~1 now leads to it.
  d.WriteFile("Tools/OTHER.ARC", OneArchive("OTHER.TXT"));
  const std::string refusal =
      "Cannot use D:\\TOOLS~1: no longer names the directory chosen in Setup";
  EXPECT_EQ(RunMessage(), refusal);
  EXPECT_FALSE(c.Exists("CAT/CATALOG.TXT"));
  EXPECT_EQ(DirectoryMessage(), refusal);
  EXPECT_EQ(r.screen.RowText(12).find("OTHER"), std::string::npos);
  EXPECT_FALSE(c.Exists("CAT/temp0.$$$") || c.Exists("CAT/temp1.$$$"));

  // Chosen again, it is the directory tested now.
  Choose(ChangeArchivePath, "d:\\tools");
  r.terminal.TypeKeys({"Q"});
  CatalogArchives(r.app);
  const std::string catalogue = c.ReadFile("CAT/CATALOG.TXT");
  EXPECT_NE(catalogue.find("LOWER.TXT"), std::string::npos);
  EXPECT_EQ(catalogue.find("OTHER.TXT"), std::string::npos);
}

// The catalogue and temporary paths the same: never written in another
// directory, nor in one that took the place of the chosen one.
TEST_F(StoredPathTest, ACatalogueOrTemporaryPathThatDriftsIsRefusedUnwritten) {
  struct Case {
    const char* what;
    void (*change)(App&);
    void (*drift)(TempTree&);
  } cases[] = {
      {"catalogue, a sibling takes the alias", ChangeCatalogPath,
       [](TempTree& t) { t.MakeDirectory("Tools"); }},
      {"temporary, a sibling takes the alias", ChangeTemporaryPath,
       [](TempTree& t) { t.MakeDirectory("Tools"); }},
      {"catalogue, gone", ChangeCatalogPath,
       [](TempTree& t) { std::filesystem::remove_all(t.At("tools")); }},
      {"catalogue, made anew", ChangeCatalogPath,
       [](TempTree& t) {
         std::filesystem::remove_all(t.At("tools"));
         t.MakeDirectory("tools");
       }},
  };
  for (const Case& c_ : cases) {
    SCOPED_TRACE(c_.what);
    TempTree disk;
    disk.MakeDirectory("TOOLS");
    disk.MakeDirectory("tools");
    r.app.drives.Map('E', disk.path());
    r.app.settings.archivePath = "D:\\TOOLS";
    r.app.chosen = {};
    Choose(c_.change, "e:\\tools");
    c_.drift(disk);
    EXPECT_EQ(RunMessage(),
              "Cannot use E:\\TOOLS~1: no longer names the directory chosen in Setup");
    for (const char* dir : {"TOOLS", "Tools", "tools"}) {
      EXPECT_FALSE(disk.Exists(std::string(dir) + "/CATALOG.TXT")) << dir;
      EXPECT_FALSE(disk.Exists(std::string(dir) + "/temp0.$$$")) << dir;
    }
    r.app.settings.catalogPath = r.app.settings.temporaryPath = "C:\\CAT";
  }
}

// Start-up stores the directory it started in; one put in its place is not
// the catalogue's.
TEST_F(StoredPathTest, TheStartDirectoryPutInAnotherPlaceIsRefused) {
  c.MakeDirectory("WORK");
  r.app.drives.SetCurrent('C', "WORK");
  InitSettings(r.app);
  ASSERT_EQ(r.app.settings.catalogPath, "C:\\WORK");
  r.app.settings.archivePath = "D:\\TOOLS";
  std::filesystem::rename(c.At("WORK"), c.At("OLD"));
  c.MakeDirectory("WORK");
  EXPECT_EQ(RunMessage(), "Cannot use C:\\WORK: no longer names the directory Mirnovet started in");
  EXPECT_FALSE(c.Exists("WORK/CATALOG.TXT") || c.Exists("OLD/CATALOG.TXT"));
}

// A drive whose disks change: the path chosen on the first disk is taken
// anew on the next, as on DOS.
// Disks of the same name (a collection kept as one/DISK, two/DISK) are
// other disks all the same.
TEST_F(StoredPathTest, APathOnADriveWhoseDisksChangeIsTakenOnEachDisk) {
  for (const char* disk : {"", "/DISK"}) {
    SCOPED_TRACE(disk);
    TempTree disks;
    const std::string one = std::string("one") + disk;
    const std::string two = std::string("two") + disk;
    disks.WriteFile(one + "/ARCS/ONE.ARC", OneArchive("ONE.TXT"));
    disks.WriteFile(two + "/ARCS/TWO.ARC", OneArchive("TWO.TXT"));
    DiskChanger changer('A', {disks.At(one), disks.At(two)});
    changer.InsertNext(r.app.drives);
    ASSERT_EQ(changer.Trouble(), "");
    r.app.changer = &changer;
    Choose(ChangeArchivePath, "a:\\arcs");
    r.terminal.TypeKeys({"C", "Q"});
    CatalogArchives(r.app);
    EXPECT_EQ(r.terminal.KeysLeft(), 0u);
    const std::string catalogue = c.ReadFile("CAT/CATALOG.TXT");
    EXPECT_NE(catalogue.find("ONE.TXT"), std::string::npos);
    EXPECT_NE(catalogue.find("TWO.TXT"), std::string::npos);
    std::filesystem::remove(c.At("CAT/CATALOG.TXT"));
    r.app.changer = nullptr;
  }
}

}  // namespace
}  // namespace mirnovet
