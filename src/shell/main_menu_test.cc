#include "shell/main_menu.h"

#include <gtest/gtest.h>

#include "support/grid_text.h"
#include "support/test_app.h"

namespace mirnovet {
namespace {

bool ScreenIsClear(const TextScreen& screen) {
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int column = 1; column <= kScreenColumns; ++column) {
      if (!(screen.At(row, column) == Cell{' ', 7})) return false;
    }
  }
  return true;
}

// Each key is pressed on the screen that the previous ones left, so the
// highlight at key i shows the selection that the previous pass set.
TEST(MainMenuTest, SelectionAfterEachAction) {
  RecordingTestApp t;
  t.screen.ClearScreen();
  t.app.menu.selection = 1;
  // Nothing is mapped, so Directory and Go end on their error messages, each
  // after a key ("x"); Directory first asks for its pattern (Enter).
  t.terminal.TypeKeys({"S", "Q", "D", keys::kEnter, "x", "G", "x", "Q", "N", "q", keys::kEsc,
                       keys::kRight, keys::kEsc, "Q", "Q", "Y"});
  EXPECT_EQ(MainMenu(t.app), 0);

  const std::vector<std::string> expected = {"Setup", "Archives",  "Setup", "",   "",   "Directory",
                                             "",      "Directory", "No",    "Go", "No", "Go",
                                             "Quit",  "Setup",     "No",    "No"};
  const std::vector<CellGrid>& screens = t.terminal.screensAtKeys();
  ASSERT_EQ(screens.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(HighlightedName(screens[i]), expected[i]) << "key " << i;
  }
  EXPECT_EQ(RowText(screens[0], 3).substr(0, 58),
            "Setup  Directory  Go  Quit" + std::string(32, ' '));
  EXPECT_EQ(RowText(screens[0], 4).substr(0, 58), "Change configuration" + std::string(38, ' '));
  EXPECT_EQ(RowText(screens[0], 1).substr(71, 4), "MENU");
  EXPECT_EQ(RowText(screens[8], 3).substr(0, 58), "No  Yes" + std::string(51, ' '));
  // Q in the confirmation matches neither No nor Yes: the one tone besides
  // the error tones of the listing and the run that found no drive.
  EXPECT_EQ(t.terminal.tones(), (std::vector<ToneRecord>{{160, 5}, {160, 5}, {165, 4}}));
  EXPECT_TRUE(ScreenIsClear(t.screen));
  EXPECT_EQ(t.terminal.KeysLeft(), 0u);
}

// Every description, trailing blanks included, covers the one before it.
TEST(MainMenuTest, DescriptionsCoverEachOtherWhenTheHighlightMoves) {
  RecordingTestApp t;
  t.screen.ClearScreen();
  t.app.menu.selection = 1;
  t.terminal.TypeKeys({keys::kRight, keys::kRight, keys::kRight, keys::kLeft, keys::kLeft,
                       keys::kLeft, "Q", keys::kRight, keys::kLeft, "Y"});
  EXPECT_EQ(MainMenu(t.app), 0);
  const std::vector<std::string> expected = {
      "Change configuration", "List archives in archive path", "Add archived files to catalog",
      "Quit program",         "Add archived files to catalog", "List archives in archive path",
      "Change configuration", "Return to main menu",           "Exit Mirnovet",
      "Return to main menu"};
  const std::vector<CellGrid>& screens = t.terminal.screensAtKeys();
  ASSERT_EQ(screens.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    std::string row4 = expected[i];
    row4.resize(58, ' ');
    EXPECT_EQ(RowText(screens[i], 4).substr(0, 58), row4) << "key " << i;
  }
}

TEST(MainMenuTest, ConfirmQuitAnswers) {
  struct Case {
    const char* name;
    std::vector<std::string> keys;
    QuitAnswer answer;
  };
  const Case cases[] = {
      {"Y", {"Y"}, QuitAnswer::kConfirmed},
      {"y", {"y"}, QuitAnswer::kConfirmed},
      {"right, enter", {keys::kRight, keys::kEnter}, QuitAnswer::kConfirmed},
      {"enter", {keys::kEnter}, QuitAnswer::kDeclined},
      {"n", {"n"}, QuitAnswer::kDeclined},
      {"N on yes", {keys::kRight, "N"}, QuitAnswer::kDeclined},
      {"esc", {keys::kEsc}, QuitAnswer::kDeclined},
  };
  for (const Case& c : cases) {
    TestApp t;
    t.screen.ClearScreen();
    t.app.menu.selection = 2;  // ConfirmQuit starts on No whatever was selected
    for (const std::string& key : c.keys) t.terminal.Type(key);
    EXPECT_EQ(ConfirmQuit(t.app), c.answer) << c.name;
    EXPECT_EQ(ScreenIsClear(t.screen), c.answer == QuitAnswer::kConfirmed) << c.name;
    EXPECT_EQ(t.terminal.KeysLeft(), 0u) << c.name;
  }
}

}  // namespace
}  // namespace mirnovet
