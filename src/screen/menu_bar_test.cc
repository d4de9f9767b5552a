/*
 * Drives the menu bar with keys typed ahead into a test terminal and checks what is left behind:
 * the returned choice, the selection, the characters and attributes of rows 3 and 4, and the
 * tones. Most of the key handling is covered by one table of cases, each run on its own fresh App
 * so that no selection, screen or tone carries over. The other tests plant marked cells and look
 * at them afterwards, which shows what a paint touches and what it leaves alone. RunMenu returns
 * just on a choice or Esc, so each typed sequence has to contain such a key.
 */
#include "screen/menu_bar.h"

#include <gtest/gtest.h>

#include "screen/main_screen.h"
#include "support/test_app.h"

namespace mirnovet {
namespace {

// The width is the bar's 58 columns; resize would also cut a longer text to that.
std::string Padded(std::string text) {
  text.resize(58, ' ');
  return text;
}

// The attributes of row 3, columns 1-58, with `first`-`last` highlighted.
std::string HighlightOn(int first, int last) {
  // 0x07 is the normal attribute and 0x70 (112) the highlight. Columns count from 1 and the string
  // from 0, hence the c - 1.
  std::string attributes(58, '\x07');
  for (int c = first; c <= last; ++c) attributes[static_cast<std::size_t>(c - 1)] = '\x70';
  return attributes;
}

// The names stand at columns 1-5, 8-16, 19-20 and 23-26, which the cases below rely on. The
// trailing blanks matter: going left from Setup, "Quit program" must wipe the end of "Change
// configuration".
void FillMainMenu(MenuTable& menu) {
  FillMenu(menu, {{"Setup", "Change configuration           "},
                  {"Directory", "List archives in archive path    "},
                  {"Go", "Add archived files to catalog         "},
                  {"Quit", "Quit program                   "}});
}

// "No" stands at columns 1-2 and "Yes" at 5-7. The blanks after "Exit Mirnovet" cover the rest of
// the longer "Return to main menu".
void FillQuitMenu(MenuTable& menu) {
  FillMenu(menu, {{"No", "Return to main menu"}, {"Yes", "Exit Mirnovet      "}});
}

// The attributes of row 3, columns 1-58.
std::string Row3Attributes(const TextScreen& screen) {
  std::string attributes;
  for (int c = 1; c <= 58; ++c) attributes.push_back(static_cast<char>(screen.At(3, c).attribute));
  return attributes;
}

class MenuBarTest : public ::testing::Test {
 protected:
  MenuBarTest() {
    app.screen.ClearScreen();
    // Marks in the cells that RunMenu must leave alone.
    for (int c = 59; c <= 80; ++c) {
      app.screen.PutCell(3, c, 'x', 0x4E);
      app.screen.PutCell(4, c, 'x', 0x4E);
    }
    // An attribute that the bar never uses, so a write to row 4's attributes would show.
    for (int c = 1; c <= 58; ++c) app.screen.PutAttribute(4, c, 0x1F);
  }

  TestApp t;
  // Refers into `t`, so it must stay declared after it: members are initialised in order of
  // declaration.
  App& app = t.app;
};

// One sequence of keys typed into a menu, and what it leaves.
struct KeyCase {
  const char* name;
  bool quitMenu = false;  // the quit confirmation instead of the main menu
  int selection = 1;      // the item selected when the keys come
  std::vector<std::string> keys;
  std::string choice;  // what RunMenu gives
  int selectionAfter = 1;
  // Kept apart from `selectionAfter` because a letter choice changes the selection without moving
  // the highlight: "g" from Setup selects item 3 while columns 1-5 stay lit.
  int highlightFirst = 0, highlightLast = 0;  // the columns of row 3 highlighted
  std::string row4;                           // the description shown
  // One for each key that neither moves, chooses nor leaves.
  std::size_t tones = 0;
};

const std::string kSetupText = Padded("Change configuration");
const std::string kDirectoryText = Padded("List archives in archive path");

// The cases cover wrapping at both ends, letters in either case and keys that match nothing. In
// "left on the first item" the selection goes 1, 0, then wraps to 4, lighting columns 23-26. The
// extended keys have scan codes equal to letters, such as F10 with 68, the code of "D"; they must
// sound a tone and not choose Directory.
TEST_F(MenuBarTest, KeySequences) {
  const KeyCase cases[] = {
      {.name = "enter",
       .keys = {keys::kEnter},
       .choice = "S",
       .selectionAfter = 1,
       .highlightFirst = 1,
       .highlightLast = 5,
       .row4 = kSetupText},
      {.name = "enter on go",
       .selection = 3,
       .keys = {keys::kEnter},
       .choice = "G",
       .selectionAfter = 3,
       .highlightFirst = 19,
       .highlightLast = 20,
       .row4 = Padded("Add archived files to catalog")},
      {.name = "right then enter",
       .keys = {keys::kRight, keys::kEnter},
       .choice = "D",
       .selectionAfter = 2,
       .highlightFirst = 8,
       .highlightLast = 16,
       .row4 = kDirectoryText},
      {.name = "right on the last item",
       .selection = 4,
       .keys = {keys::kRight, keys::kEnter},
       .choice = "S",
       .selectionAfter = 1,
       .highlightFirst = 1,
       .highlightLast = 5,
       .row4 = kSetupText},
      {.name = "left on the first item",
       .keys = {keys::kLeft, keys::kEnter},
       .choice = "Q",
       .selectionAfter = 4,
       .highlightFirst = 23,
       .highlightLast = 26,
       .row4 = Padded("Quit program")},
      {.name = "esc after right",
       .keys = {keys::kRight, keys::kEsc},
       .choice = "ESC",
       .selectionAfter = 2,
       .highlightFirst = 8,
       .highlightLast = 16,
       .row4 = kDirectoryText},
      {.name = "lower-case letter",
       .keys = {"g"},
       .choice = "G",
       .selectionAfter = 3,
       .highlightFirst = 1,
       .highlightLast = 5,
       .row4 = kSetupText},
      {.name = "upper-case letter",
       .selection = 2,
       .keys = {"Q"},
       .choice = "Q",
       .selectionAfter = 4,
       .highlightFirst = 8,
       .highlightLast = 16,
       .row4 = kDirectoryText},
      {.name = "code 123",
       .keys = {"{", keys::kEsc},
       .choice = "ESC",
       .selectionAfter = 1,
       .highlightFirst = 1,
       .highlightLast = 5,
       .row4 = kSetupText,
       .tones = 1},
      {.name = "up down digit space tab f1",
       .keys = {keys::kUp, keys::kDown, "3", " ", keys::kTab, keys::Function(1), keys::kEsc},
       .choice = "ESC",
       .selectionAfter = 1,
       .highlightFirst = 1,
       .highlightLast = 5,
       .row4 = kSetupText,
       .tones = 6},
      // Extended keys whose codes are the items' letters: Home (G), F10 (D),
      // PgDn (Q), Del (S), Ctrl+Left (s), Shift+F1 (T); and a key without meaning.
      {.name = "extended keys named like letters",
       .keys = {keys::kHome, keys::Function(10), keys::kPageDown, keys::kDelete,
                keys::Extended(static_cast<char>(115)), keys::Extended(static_cast<char>(84)),
                keys::kNoMeaning, keys::kEsc},
       .choice = "ESC",
       .selectionAfter = 1,
       .highlightFirst = 1,
       .highlightLast = 5,
       .row4 = kSetupText,
       .tones = 7},
      {.name = "quit: y",
       .quitMenu = true,
       .keys = {"y"},
       .choice = "Y",
       .selectionAfter = 2,
       .highlightFirst = 1,
       .highlightLast = 2,
       .row4 = Padded("Return to main menu")},
      {.name = "quit: right then enter",
       .quitMenu = true,
       .keys = {keys::kRight, keys::kEnter},
       .choice = "Y",
       .selectionAfter = 2,
       .highlightFirst = 5,
       .highlightLast = 7,
       .row4 = Padded("Exit Mirnovet")},
      {.name = "quit: n on yes",
       .quitMenu = true,
       .selection = 2,
       .keys = {"n"},
       .choice = "N",
       .selectionAfter = 1,
       .highlightFirst = 5,
       .highlightLast = 7,
       .row4 = Padded("Exit Mirnovet")},
      {.name = "quit: q matches nothing",
       .quitMenu = true,
       .keys = {"Q", keys::kEsc},
       .choice = "ESC",
       .selectionAfter = 1,
       .highlightFirst = 1,
       .highlightLast = 2,
       .row4 = Padded("Return to main menu"),
       .tones = 1},
  };
  for (const KeyCase& c : cases) {
    TestApp fresh;
    App& a = fresh.app;
    if (c.quitMenu) {
      FillQuitMenu(a.menu);
    } else {
      FillMainMenu(a.menu);
    }
    // FillMenu leaves the selection alone, so the case sets it here, before RunMenu paints from
    // it.
    a.menu.selection = c.selection;
    // The keys wait in the terminal before RunMenu starts. Each list ends with a key that makes it
    // return.
    for (const std::string& key : c.keys) fresh.terminal.Type(key);

    EXPECT_EQ(RunMenu(a), c.choice) << c.name;
    EXPECT_EQ(a.menu.selection, c.selectionAfter) << c.name;
    // Checks the whole width, so a name left lit by mistake fails as surely as one not lit.
    EXPECT_EQ(Row3Attributes(a.screen), HighlightOn(c.highlightFirst, c.highlightLast)) << c.name;
    EXPECT_EQ(a.screen.RowText(4, 1, 58), c.row4) << c.name;
    EXPECT_EQ(a.screen.RowText(3, 1, 58),
              Padded(c.quitMenu ? "No  Yes" : "Setup  Directory  Go  Quit"))
        << c.name;
    EXPECT_EQ(fresh.terminal.tones().size(), c.tones) << c.name;
    // The count above does not tell pitch or length, so each tone is compared as well: 165 Hz for
    // 4 ticks.
    for (const ToneRecord& tone : fresh.terminal.tones()) {
      EXPECT_EQ(tone, (ToneRecord{165, 4})) << c.name;
    }
    // Nothing may stay unread: a key left over would mean that RunMenu returned before the end of
    // the sequence.
    EXPECT_EQ(fresh.terminal.KeysLeft(), 0u) << c.name;
  }
}

// Esc comes at once, so what is checked is the first paint alone. With item 3 selected "Go" is lit
// at columns 19-20, while the fixture's marks from column 59 on and the attributes of row 4 must
// survive.
TEST_F(MenuBarTest, PaintsOnlyColumns1To58AndShowsMenu) {
  FillMainMenu(app.menu);
  app.menu.selection = 3;
  t.terminal.Type(keys::kEsc);
  RunMenu(app);
  EXPECT_EQ(Row3Attributes(app.screen), HighlightOn(19, 20));
  EXPECT_EQ(app.screen.RowText(3, 59, 80), std::string(22, 'x'));
  EXPECT_EQ(app.screen.RowText(4, 59, 80), std::string(22, 'x'));
  EXPECT_EQ(app.screen.At(3, 59).attribute, 0x4E);
  for (int c = 1; c <= 58; ++c) EXPECT_EQ(app.screen.At(4, c).attribute, 0x1F) << "column " << c;
  EXPECT_EQ(app.mode.word, "MENU");
  EXPECT_FALSE(app.mode.blinking);
  EXPECT_EQ(app.screen.RowText(1, 72, 79), "MENU    ");
  EXPECT_EQ(app.screen.At(1, 72).attribute, HighlightAttribute);
  // Start columns are worked out inside RunMenu, not by FillMenu, so they can be checked once it
  // has run: 1 + 5 + 2 = 8, and 23 for the fourth.
  EXPECT_EQ(app.menu.Item(2).startColumn, 8);
  EXPECT_EQ(app.menu.Item(4).startColumn, 23);
}

TEST_F(MenuBarTest, MenuAlreadyShownIsNotRepainted) {
  ShowMode(app, "MENU", Blink::kSteady);
  // Spoils the first letter on the screen but not in the stored mode. RunMenu looks at the stored
  // word, so "ZENU" surviving proves that it did not paint again.
  app.screen.PutCell(1, 72, 'Z', NormalAttribute);
  FillMainMenu(app.menu);
  t.terminal.Type(keys::kEsc);
  RunMenu(app);
  EXPECT_EQ(app.screen.RowText(1, 72, 75), "ZENU");
}

TEST_F(MenuBarTest, MoveHighlightRewritesOnlyTheTwoNamesAndTheDescription) {
  FillMainMenu(app.menu);
  t.terminal.Type(keys::kEsc);
  // This first run paints the bar, works out the start columns and records item 1 as highlighted;
  // MoveHighlight called on its own needs all three.
  RunMenu(app);
  // Stray cells that a full repaint would overwrite.
  app.screen.PutCharacter(3, 10, 'z');
  // Column 40 lies beyond the last name, which ends at 26, so moving the highlight has no reason
  // to touch it.
  app.screen.PutAttribute(3, 40, 0x4E);
  app.screen.PutCharacter(4, 50, 'z');
  app.menu.selection = 2;
  MoveHighlight(app);
  std::string expected = HighlightOn(8, 16);
  // Index 39 is column 40, the stray attribute set above.
  expected[39] = '\x4E';
  EXPECT_EQ(Row3Attributes(app.screen), expected);
  // Column 10 is the third letter of "Directory": its attribute changes with the highlight, but
  // its character is not written again.
  EXPECT_EQ(app.screen.RowText(3, 1, 20), "Setup  Dizectory  Go");
  // The text takes 29 columns and 20 blanks reach column 49, so the stray "z" is still at column
  // 50, with 8 blanks after it up to 58.
  EXPECT_EQ(app.screen.RowText(4, 1, 58),
            "List archives in archive path" + std::string(20, ' ') + "z" + std::string(8, ' '));
  EXPECT_EQ(app.menu.highlighted, 2);
}

// Pins the unpadded write: "2nd" replaces just the first three characters of "first item
// description", and "st item description" stays.
TEST_F(MenuBarTest, AShorterDescriptionLeavesTheRestOfTheOldOne) {
  FillMenu(app.menu, {{"One", "first item description"}, {"Two", "2nd"}});
  t.terminal.TypeKeys({keys::kRight, keys::kEsc});
  EXPECT_EQ(RunMenu(app), "ESC");
  EXPECT_EQ(app.screen.RowText(4, 1, 58), Padded("2ndst item description"));
}

// "a" (97) folds to "A" (65), which begins both Alpha and Apple, so item 2 is chosen. Byte 0xE7
// (231) folds to 199, which is 0xC7, and finds item 3. Byte 0xC7 itself folds to 167 and matches
// nothing.
TEST_F(MenuBarTest, LetterMatching) {
  struct Case {
    std::string key;
    std::string choice;
    int selection;
  };
  // Of two matches the later item wins; codes above 90 fold by 32, the
  // bytes from 128 up too.
  const Case cases[] = {
      {"a", "A", 2},
      {"A", "A", 2},
      {"\xE7", "\xC7", 3},
      {"\xC7", "ESC", 1},
  };
  for (const Case& c : cases) {
    TestApp fresh;
    FillMenu(fresh.app.menu, {{"Alpha", "a"}, {"Apple", "b"}, {"\xC7tude", "c"}});
    // The Esc ends the case whose letter matches nothing; after a match RunMenu has returned and
    // the Esc is not read.
    fresh.terminal.TypeKeys({c.key, keys::kEsc});
    EXPECT_EQ(RunMenu(fresh.app), c.choice) << c.key;
    EXPECT_EQ(fresh.app.menu.selection, c.selection) << c.key;
    // "ESC" here means that the letter was refused, which costs one tone; a match is silent.
    EXPECT_EQ(fresh.terminal.tones().size(), c.choice == "ESC" ? 1u : 0u) << c.key;
  }
}

}  // namespace
}  // namespace mirnovet
