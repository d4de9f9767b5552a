/*
 * Drives ListArchives from the typed pattern to the return to the menu and checks what the screen
 * showed at each key it waited for. Keys are queued before the call, since ListArchives returns
 * only after reading them, and the terminal's saved screens are examined afterwards. One test
 * replaces the command interpreter with one that writes a listing of a chosen length, so that
 * paging can be counted; the others let the recording interpreter work on temporary directories
 * mapped as drives.
 */
#include "catalogue/archive_listing.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/files/host_file_system.h"
#include "support/grid_text.h"
#include "support/temp_tree.h"
#include "support/test_app.h"

namespace mirnovet {
namespace {

using testing::TempTree;

// Stands in for "dir": writes `lines` numbered lines into the redirection file.
class ListingInterpreter : public RecordingInterpreter {
 public:
  using RecordingInterpreter::RecordingInterpreter;
  int lines = 0;
  std::string hostListing;

  void Run(std::string_view commandLine) override {
    calls.push_back({std::string(commandLine), ""});
    std::string text;
    for (int i = 1; i <= lines; ++i) text += "line " + std::to_string(i) + "\r\n";
    // Zero lines still create an empty file, so that case is a listing of no lines and not a
    // failure to open one. The stream is a temporary, closed at the end of this statement, before
    // ListArchives reads the file.
    std::ofstream(hostListing, std::ios::binary) << text;
  }
  // The file it wrote is the listing's own, to be deleted after it is shown.
  std::optional<EntryInfo> RedirectionFile() const override {
    EntryInfo info;
    if (HostFileSystem().LookUp(hostListing, info, FileSystem::Links::kKeep) != 0) return {};
    return info;
  }
};

class ListArchivesTest : public ::testing::Test {
 protected:
  // The listing goes into C:\TMP, and opening a file for writing makes no directory, so it has to
  // exist first.
  ListArchivesTest() { c.MakeDirectory("TMP"); }
  TempTree a, c;
};

TEST_F(ListArchivesTest, PausesAfterEveryTwelfthLine) {
  // The counts lie on both sides of each page end: 12 lines pause once although nothing follows,
  // and 13 still pause only once. Four is the length of a listing with headers alone.
  struct Case {
    int lines;
    int pauses;
  } cases[] = {{0, 0}, {3, 0}, {4, 0}, {11, 0}, {12, 1}, {13, 1}, {24, 2}, {25, 2}};
  for (const Case& listing : cases) {
    BasicTestApp<RecordingTerminal, ListingInterpreter> t;
    t.drives.Map('C', c.path());
    t.app.settings = {"A:", "C:\\CAT", "C:\\TMP", "CATALOG.TXT"};
    t.interpreter.lines = listing.lines;
    // This must be the host file that C:\TMP\temp0.$$$ maps to, as ListArchives works out that
    // path from the settings and reads the listing there.
    t.interpreter.hostListing = c.At("TMP/temp0.$$$");
    t.screen.ClearScreen();
    t.terminal.Type(keys::kEnter);
    // One key for each "More..." and one for the closing prompt: 24 lines pause twice and take
    // three.
    for (int i = 0; i <= listing.pauses; ++i) t.terminal.Type("x");
    ListArchives(t.app);

    EXPECT_EQ(t.terminal.KeysLeft(), 0u) << listing.lines;
    const auto& screens = t.terminal.screensAtKeys();
    // Enter at the pattern prompt is a key too, so 24 lines give four screens: index 0 is the
    // prompt, 1 and 2 the pauses, 3 the end.
    ASSERT_EQ(screens.size(), static_cast<std::size_t>(listing.pauses + 2)) << listing.lines;
    for (int pause = 1; pause <= listing.pauses; ++pause) {
      const CellGrid& screen = screens[pause];
      EXPECT_EQ(RowText(screen, 1, 72, 76), "PAUSE");
      // The twelfth line moved up to row 20; "More..." stands below it.
      EXPECT_EQ(RowText(screen, 20, 3, 10), "line " + std::to_string(pause * 12) + " ");
      EXPECT_EQ(RowText(screen, 21, 3, 9), "More...");
    }
    const CellGrid& last = screens.back();
    EXPECT_EQ(RowText(last, 3, 1, 27), "Press any key to continue  ");
    EXPECT_EQ(RowText(last, 1, 72, 76), "PAUSE");
    const bool noArchives =
        RowText(last, 21, 1, 80).find("No archives on this disk") != std::string::npos;
    // Only exactly four lines bring the message; three or none do not.
    EXPECT_EQ(noArchives, listing.lines == 4) << listing.lines;
    EXPECT_EQ(t.interpreter.calls.at(0).commandLine, "dir A:\\*.ARC /w >C:\\TMP\\temp0.$$$");
    EXPECT_FALSE(c.Exists("TMP/temp0.$$$"));
    for (int row = 11; row <= 23; ++row) EXPECT_EQ(t.screen.RowText(row), std::string(80, ' '));
    EXPECT_EQ(t.app.mode.word, "MENU");
  }
}

TEST_F(ListArchivesTest, ShowsTheWideListingOfTheArchivePathInItsWindow) {
  a.WriteFile("tools.arc", "\x1a");
  a.WriteFile("GAMES.ARC", "\x1a");
  a.WriteFile("readme.txt", "");
  BasicTestApp<RecordingTerminal, RecordingInterpreter> t;
  t.drives.Map('A', a.path());
  t.drives.Map('C', c.path());
  t.drives.SetLabel('A', "UTILS 2");
  t.app.settings = {"A:", "C:\\CAT", "C:\\TMP", "CATALOG.TXT"};
  t.screen.ClearScreen();
  t.terminal.TypeText("*.arc");
  t.terminal.TypeKeys({keys::kEnter, "x"});
  ListArchives(t.app);

  EXPECT_EQ(t.interpreter.calls.at(0).commandLine, "dir A:\\*.arc /w >C:\\TMP\\temp0.$$$");
  const CellGrid& screen = t.terminal.screensAtKeys().back();
  EXPECT_EQ(RowText(screen, 11, 1, 20), "\xda[Archive directory]");
  // Each line is printed on row 21 and scrolled up by one, so the last line, the file count, rests
  // on row 20 and the volume line four rows above it.
  EXPECT_EQ(RowText(screen, 16, 3, 31), " Volume in drive A is UTILS 2");
  EXPECT_EQ(RowText(screen, 19, 3, 30), "GAMES    ARC    TOOLS    ARC");
  EXPECT_EQ(RowText(screen, 20, 3, 19), "        2 File(s)");
  EXPECT_FALSE(c.Exists("TMP/temp0.$$$"));
}

TEST_F(ListArchivesTest, APatternWithARedirectionTouchesNoFile) {
  for (const std::string pattern : {"*.ARC >C:\\X", "*.ARC|x", "*.ARC <C:\\TMP\\in"}) {
    BasicTestApp<RecordingTerminal, RecordingInterpreter> t;
    t.drives.Map('A', a.path());
    t.drives.Map('C', c.path());
    t.app.settings = {"A:", "C:\\CAT", "C:\\TMP", "CATALOG.TXT"};
    t.screen.ClearScreen();
    t.terminal.TypeText(pattern);
    t.terminal.TypeKeys({keys::kEnter, "x"});
    ListArchives(t.app);
    EXPECT_EQ(t.terminal.KeysLeft(), 0u);
    // The search is recursive because a redirection could leave its file in the root, as C:\X, or
    // in TMP. Directories are not counted, as TMP itself is there from the start.
    std::size_t files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(c.path())) {
      files += entry.is_regular_file() ? 1 : 0;
    }
    EXPECT_EQ(files, 0u) << pattern;
    EXPECT_TRUE(std::filesystem::is_empty(a.path())) << pattern;
  }
}

// A listing that cannot be made is named on the prompt rows, and so is a
// refused pattern, which never shows a listing left from an earlier time.
TEST_F(ListArchivesTest, AListingThatCannotBeMadeIsNamedAndNoOldOneIsShown) {
  // This is the very file the second case's command would have written, so showing it without
  // checking for a refusal would put the old text in the window.
  c.WriteFile("TMP/temp0.$$$", "STALE LINE FROM EARLIER\r\n");
  struct Case {
    std::string temporaryPath, pattern, message;
  } cases[] = {
      {"C:\\GONE", "", "Cannot use C:\\GONE\\temp0.$$$: No such file or directory"},
      {"C:\\TMP", "*.ARC|x", "Cannot use A:\\*.ARC|x: a path may not hold >, < or |"},
  };
  for (const Case& listing : cases) {
    BasicTestApp<RecordingTerminal, RecordingInterpreter> t;
    t.drives.Map('A', a.path());
    t.drives.Map('C', c.path());
    t.app.settings = {"A:", "C:\\CAT", listing.temporaryPath, "CATALOG.TXT"};
    t.screen.ClearScreen();
    t.terminal.TypeText(listing.pattern);
    t.terminal.TypeKeys({keys::kEnter, "x"});
    ListArchives(t.app);
    EXPECT_EQ(t.terminal.KeysLeft(), 0u);
    // The screen at the last key still holds the message; by the time ListArchives returns, the
    // listing area has been cleared.
    const CellGrid& atKey = t.terminal.screensAtKeys().back();
    const std::string row3 = RowText(atKey, 3, 1, 80);
    EXPECT_EQ(row3.substr(0, row3.find_last_not_of(' ') + 1), listing.message);
    for (int row = 11; row <= 23; ++row) {
      EXPECT_EQ(RowText(atKey, row, 3, 25).find("STALE"), std::string::npos) << row;
    }
    EXPECT_EQ(t.terminal.tones().size(), 1u);
  }
}

}  // namespace
}  // namespace mirnovet
