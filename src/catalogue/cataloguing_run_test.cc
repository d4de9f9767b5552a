#include "catalogue/cataloguing_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "platform/dos/dir_command.h"
#include "support/grid_text.h"
#include "support/temp_tree.h"
#include "support/test_app.h"

namespace mirnovet {
namespace {

using testing::TempTree;

std::string Fixture(const std::string& name) {
  std::ifstream in(std::string(MIRNOVET_SOURCE_DIR) + "/tests/fixtures/arc/" + name,
                   std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The inside of the run window as it stood on `screen`, from column 56: one
// line per row, trailing blanks dropped, empty rows left out.
std::vector<std::string> WindowLines(const CellGrid& screen) {
  std::vector<std::string> lines;
  for (int row = 7; row <= 23; ++row) {
    std::string text = RowText(screen, row, 56, 78);
    text.erase(text.find_last_not_of(' ') + 1);
    if (!text.empty()) lines.push_back(text);
  }
  return lines;
}

// Whether a line of the window begins with `text`.
bool Shows(const CellGrid& screen, const std::string& text) {
  for (const std::string& line : WindowLines(screen)) {
    if (line.starts_with(text)) return true;
  }
  return false;
}

// Drive A: holds the archives, labelled UTILS 2; drive C: holds CAT for the
// catalogue and TMP for the temporary files.
class CatalogArchivesTest : public ::testing::Test {
 protected:
  CatalogArchivesTest() {
    c.MakeDirectory("CAT");
    c.MakeDirectory("TMP");
    t.drives.Map('A', a.path());
    t.drives.SetLabel('A', "UTILS 2");
    t.drives.Map('C', c.path());
    t.app.settings = {"A:", "C:\\CAT", "C:\\TMP", "CATALOG.TXT"};
    t.screen.ClearScreen();
  }

  std::string Catalogue() const { return c.ReadFile("CAT/CATALOG.TXT"); }
  bool TemporaryFilesGone() const {
    return !c.Exists("TMP/temp0.$$$") && !c.Exists("TMP/temp1.$$$");
  }
  TempTree a, c;
  BasicTestApp<RecordingTerminal, RecordingInterpreter> t;
};

const char kTextsLines[] =
    "empty.txt   , TEXTS, UTILS 2,         0,       0,    0, 03-05-91, 14:07:22\r\n"
    "repeat.txt  , TEXTS, UTILS 2,      2311,     591,   75, 03-05-91, 14:07:22\r\n"
    "runs.txt    , TEXTS, UTILS 2,        69,       4,   95, 03-05-91, 14:07:22\r\n"
    "skew.txt    , TEXTS, UTILS 2,       601,     227,   63, 03-05-91, 14:07:22\r\n"
    "tiny.txt    , TEXTS, UTILS 2,         5,       5,    0, 03-05-91, 14:07:22\r\n";

TEST_F(CatalogArchivesTest, CataloguesEveryMemberOfRealArchives) {
  a.WriteFile("squash.arc", Fixture("SQUASH.ARC"));
  a.WriteFile("TEXTS.ARC", Fixture("TEXTS.ARC"));
  t.terminal.Type("Q");
  CatalogArchives(t.app);

  EXPECT_EQ(Catalogue(),
            "REPEAT.DOC  , SQUASH, UTILS 2,      2311,     590,   75, 11-30-09, 23:59:58\r\n" +
                std::string(kTextsLines));
  ASSERT_EQ(t.interpreter.calls.size(), 3u);
  EXPECT_EQ(t.interpreter.calls[0].commandLine, "dir A:\\*.ARC>C:\\TMP\\temp0.$$$");
  EXPECT_EQ(t.interpreter.calls[1].commandLine, "pkarc v A:\\SQUASH.ARC>C:\\TMP\\temp1.$$$");
  EXPECT_EQ(t.interpreter.calls[2].commandLine, "pkarc v A:\\TEXTS.ARC>C:\\TMP\\temp1.$$$");
  EXPECT_EQ(t.interpreter.calls[0].row4.substr(0, 37), "Creating catalog file CATALOG.TXT    ");
  EXPECT_TRUE(TemporaryFilesGone());
  // Quit blanked the window's area and handed the menu word back.
  for (int row = 6; row <= 24; ++row)
    EXPECT_EQ(t.screen.RowText(row, 54, 79), std::string(26, ' '));
  EXPECT_EQ(t.app.mode.word, "MENU");
  EXPECT_FALSE(t.app.mode.blinking);
}

TEST_F(CatalogArchivesTest, ContinueRunsAgainAndAppends) {
  a.WriteFile("TEXTS.ARC", Fixture("TEXTS.ARC"));
  t.terminal.TypeKeys({keys::kEsc, "c", "Q"});
  CatalogArchives(t.app);

  EXPECT_EQ(Catalogue(), std::string(kTextsLines) + kTextsLines);
  ASSERT_EQ(t.interpreter.calls.size(), 4u);
  EXPECT_EQ(t.interpreter.calls[0].row4.substr(0, 33), "Creating catalog file CATALOG.TXT");
  EXPECT_EQ(t.interpreter.calls[2].row4.substr(0, 37), "Appending to catalog file CATALOG.TXT");
  // The closing menu as the keys were read: Esc shows it again on Continue.
  const auto& screens = t.terminal.screensAtKeys();
  ASSERT_EQ(screens.size(), 3u);
  for (const CellGrid& screen : screens) {
    EXPECT_EQ(RowText(screen, 3, 1, 22), "Continue  Quit        ");
    EXPECT_EQ(RowText(screen, 4, 1, 22), "Catalog more archives ");
    EXPECT_EQ(screen[2][0].attribute, HighlightAttribute);
  }
  EXPECT_TRUE(TemporaryFilesGone());
}

TEST_F(CatalogArchivesTest, ShowsItsProgressInTheWindow) {
  a.WriteFile("TEXTS.ARC", Fixture("TEXTS.ARC"));
  t.terminal.Type("Q");
  CatalogArchives(t.app);
  const auto& screens = t.terminal.screensAtKeys();
  ASSERT_EQ(screens.size(), 1u);
  const std::vector<std::string> shown = WindowLines(screens[0]);
  EXPECT_EQ(shown,
            (std::vector<std::string>{"Volume: UTILS 2", "Archive: TEXTS", "  empty.txt",
                                      "  repeat.txt", "  runs.txt", "  skew.txt", "  tiny.txt"}));
  EXPECT_EQ(screens[0][5][53].character, 218);  // the frame's top-left corner
  EXPECT_EQ(screens[0][23][78].character, 217);
}

TEST_F(CatalogArchivesTest, AnArchiveWithoutMembersStillMakesTheCatalogue) {
  a.WriteFile("EMPTY.ARC", std::string("\x1a\x00", 2));
  t.terminal.Type("Q");
  CatalogArchives(t.app);
  ASSERT_TRUE(c.Exists("CAT/CATALOG.TXT"));
  EXPECT_EQ(Catalogue(), "");
}

TEST_F(CatalogArchivesTest, ABadArchiveBetweenGoodOnesIsReportedAndSkipped) {
  a.WriteFile("A.ARC", Fixture("TEXTS.ARC"));
  a.WriteFile("B.ARC", "PK\x03\x04 this is no ARC archive");
  std::string damaged = Fixture("TEXTS.ARC");
  damaged.resize(damaged.size() - 40);
  a.WriteFile("C.ARC", damaged);
  a.WriteFile("D.ARC", Fixture("SQUASH.ARC"));
  t.terminal.Type("Q");
  CatalogArchives(t.app);

  const std::string catalogue = Catalogue();
  EXPECT_NE(catalogue.find("tiny.txt    , A, UTILS 2,"), std::string::npos);
  EXPECT_NE(catalogue.find("REPEAT.DOC  , D, UTILS 2,"), std::string::npos);
  EXPECT_EQ(catalogue.find(", B, "), std::string::npos);
  // The damaged copy keeps the members before the damage.
  EXPECT_NE(catalogue.find("empty.txt   , C, UTILS 2,"), std::string::npos);
  EXPECT_EQ(catalogue.find("tiny.txt    , C, "), std::string::npos);

  const auto& screens = t.terminal.screensAtKeys();
  ASSERT_EQ(screens.size(), 1u);
  const std::vector<std::string> shown = WindowLines(screens[0]);
  const auto b = std::find(shown.begin(), shown.end(), "Archive: B");
  ASSERT_NE(b, shown.end());
  EXPECT_EQ(*(b + 1), "  (cannot be read)");
  EXPECT_TRUE(Shows(screens[0], "  (damaged archive)"));
  EXPECT_TRUE(TemporaryFilesGone());
}

TEST_F(CatalogArchivesTest, DrivesWithoutArchivesEndTheRunNormally) {
  struct Case {
    std::string archivePath;
    std::string note;
  } cases[] = {
      {"A:", "No archives found"},        // no archive on the disk
      {"Q:", "No directory listing"},     // a drive that is not ready
      {"A:\\NOPE", "No such directory"},  // a directory that is not there, as batch says
  };
  for (const Case& run : cases) {
    t.app.settings.archivePath = run.archivePath;
    t.terminal.Type("Q");
    CatalogArchives(t.app);
    EXPECT_TRUE(Shows(t.terminal.screensAtKeys().back(), run.note)) << run.archivePath;
    // The unmapped drive's message runs past the window; none of it stays.
    for (int row = 10; row <= 24; ++row) {
      EXPECT_EQ(t.screen.RowText(row), std::string(80, ' ')) << run.archivePath << " " << row;
    }
    EXPECT_TRUE(TemporaryFilesGone()) << run.archivePath;
    EXPECT_FALSE(c.Exists("CAT/CATALOG.TXT")) << run.archivePath;
  }
}

// The unmapped drive's message is longer than the window is wide: it is
// shown inside the window, which stays whole, and nothing of it is left
// around the window.
TEST_F(CatalogArchivesTest, ACommandsMessageStaysInsideTheWindow) {
  t.app.settings.archivePath = "Q:";
  t.terminal.Type("Q");
  CatalogArchives(t.app);
  const CellGrid& atMenu = t.terminal.screensAtKeys().back();
  const std::vector<std::string> lines = WindowLines(atMenu);
  ASSERT_GE(lines.size(), 3u);
  // It wraps at its last blank.
  const std::size_t blank = kInvalidDrive.rfind(' ');
  EXPECT_EQ(std::vector<std::string>(lines.end() - 3, lines.end()),
            (std::vector<std::string>{std::string(kInvalidDrive.substr(0, blank)),
                                      std::string(kInvalidDrive.substr(blank + 1)),
                                      "No directory listing"}));
  for (int row = 7; row <= 23; ++row) {
    EXPECT_EQ(atMenu[row - 1][78].character, 0xb3) << row;  // the frame in column 79
    EXPECT_EQ(atMenu[row - 1][79].character, ' ') << row;
  }
  for (int column = 1; column <= 53; ++column) {
    EXPECT_EQ(atMenu[22][column - 1].character, ' ') << column;  // row 23
  }
}

// A short message leaves the frame in column 79 as it was; that piece is
// not part of the message.
TEST_F(CatalogArchivesTest, AShortMessageTakesNoPieceOfTheFrame) {
  t.terminal.Type("Q");
  CatalogArchives(t.app);
  const std::vector<std::string> lines = WindowLines(t.terminal.screensAtKeys().back());
  EXPECT_EQ(lines,
            (std::vector<std::string>{"File not found", "Volume: UTILS 2", "No archives found"}));
}

TEST_F(CatalogArchivesTest, AFileThatCannotBeMadeIsReportedOnThePromptRows) {
  a.WriteFile("TEXTS.ARC", Fixture("TEXTS.ARC"));
  struct Case {
    std::string catalogPath, temporaryPath, named;
  } cases[] = {
      {"C:\\CAT", "C:\\NOTMP", "C:\\NOTMP\\temp0.$$$"},
      {"C:\\NOCAT", "C:\\TMP", "C:\\NOCAT\\CATALOG.TXT"},
  };
  for (const Case& run : cases) {
    t.app.settings.catalogPath = run.catalogPath;
    t.app.settings.temporaryPath = run.temporaryPath;
    t.terminal.Type("x");  // the key after the message; no closing menu follows
    CatalogArchives(t.app);
    const auto& screen = t.terminal.screensAtKeys().back();
    const std::string row3 = RowText(screen, 3);
    const std::string row4 = RowText(screen, 4);
    EXPECT_EQ(row3.substr(0, 11 + run.named.size()), "Cannot use " + run.named) << row3;
    EXPECT_EQ(row4.substr(0, 28), "Press any key to continue...");
    EXPECT_EQ(t.terminal.KeysLeft(), 0u);
    EXPECT_TRUE(TemporaryFilesGone());
    EXPECT_EQ(t.app.mode.word, "MENU");
  }
}

}  // namespace
}  // namespace mirnovet
