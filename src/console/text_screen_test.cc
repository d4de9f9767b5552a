/*
 * Drives a TextScreen through a headless terminal and checks the cells, the cursor, typed lines,
 * tones and refresh counts that come out. A test places the cursor with Locate, prints or writes
 * cells, and reads the result back by row and column, both counted from 1. Keys are queued in the
 * terminal before the call that reads them. Time moves only when a test advances the hand clock.
 * Much of the printing turns on the pending wrap: a full row leaves the cursor at column 81 until
 * more output or a break settles it.
 */
#include "console/text_screen.h"

#include <gtest/gtest.h>

#include "support/headless_terminal.h"

namespace mirnovet {
namespace {

// Stands still until the test moves it, so that no test depends on how
// fast the machine runs it.
class HandClock : public RefreshClock {
 public:
  CoarseClock::time_point Now() override { return now_; }
  void Advance(std::chrono::milliseconds by) { now_ += by; }

 private:
  // Starts an hour past the clock's epoch rather than at zero.
  CoarseClock::time_point now_{std::chrono::hours(1)};
};

class TextScreenTest : public ::testing::Test {
 protected:
  TextScreenTest() { screen.ClearScreen(); }
  HeadlessTerminal terminal;
  HandClock clock;
  // Declared last because it is built from the terminal and the clock, and members are constructed
  // in the order of their declaration.
  TextScreen screen{terminal, &clock};
};

TEST_F(TextScreenTest, FillingARowLeavesTheWrapPending) {
  screen.Locate(3, 1, CursorVisibility::kHidden);
  screen.PrintText(std::string(80, 'x'));
  EXPECT_EQ(screen.RowText(3), std::string(80, 'x'));
  EXPECT_EQ(screen.placedRow(), 3);
  // Characters 1 to 80 fill the row and the cursor rests just past it. The placed position still
  // names row 3, while CursorRow answers where the next character would go.
  EXPECT_EQ(screen.placedColumn(), 81);
  EXPECT_EQ(screen.CursorRow(), 4);
  EXPECT_EQ(screen.RowText(4), std::string(80, ' '));
}

// Row 24 is the last row of the scrolling area, so leaving it costs a scroll. That scroll waits
// for the "z": the row of y moves to 23, "top" leaves the screen, and "z" lands in column 1 of a
// blanked row 24.
TEST_F(TextScreenTest, FillingRow24DoesNotScrollUntilTheNextCharacter) {
  screen.Locate(1, 1);
  screen.PrintText("top");
  screen.Locate(24, 1);
  screen.PrintText(std::string(80, 'y'));
  EXPECT_EQ(screen.RowText(1, 1, 3), "top");
  EXPECT_EQ(screen.CursorRow(), 24);
  screen.PrintText("z");
  EXPECT_EQ(screen.RowText(23), std::string(80, 'y'));
  EXPECT_EQ(screen.RowText(24, 1, 2), "z ");
  EXPECT_EQ(screen.RowText(1, 1, 3), "   ");
}

// The pending wrap and the line's own break count as one, so the cursor goes from row 5 to 6 and
// not to 7.
TEST_F(TextScreenTest, PrintLineAfterAFullRowBreaksOnce) {
  screen.Locate(5, 1);
  screen.PrintLine(std::string(80, 'a'));
  EXPECT_EQ(screen.placedRow(), 6);
  EXPECT_EQ(screen.placedColumn(), 1);
}

// The lines fill rows 11 to 23 and the last break reaches row 24 without a scroll. Were a full row
// to break twice, the text would scroll and "keep" would leave row 10.
TEST_F(TextScreenTest, ThirteenBlankLinesFromRow11EndOnRow24) {
  screen.Locate(10, 1);
  screen.PrintText("keep");
  screen.Locate(11, 1);
  for (int i = 0; i < 13; ++i) screen.PrintLine(std::string(80, ' '));
  EXPECT_EQ(screen.placedRow(), 24);
  EXPECT_EQ(screen.placedColumn(), 1);
  EXPECT_EQ(screen.RowText(10, 1, 4), "keep");
}

TEST_F(TextScreenTest, BreakOnRow24ScrollsRows1To24AndLeavesRow25) {
  screen.Locate(1, 1);
  screen.PrintText("gone");
  screen.Locate(2, 1);
  screen.PrintText("second");
  screen.Locate(25, 1);
  screen.PrintText("status");
  screen.Locate(24, 1);
  screen.PrintLine("last");
  EXPECT_EQ(screen.RowText(1, 1, 6), "second");
  EXPECT_EQ(screen.RowText(23, 1, 4), "last");
  EXPECT_EQ(screen.RowText(24), std::string(80, ' '));
  EXPECT_EQ(screen.RowText(25, 1, 6), "status");
  EXPECT_EQ(screen.placedRow(), 24);
  EXPECT_EQ(screen.placedColumn(), 1);
}

// Row 25 lies outside the scrolling area, so its "x" stays while rows 1 to 24 move up.
TEST_F(TextScreenTest, BreakOnRow25ScrollsTheTextAreaAndGoesToRow24) {
  screen.Locate(2, 1);
  screen.PrintText("second");
  screen.Locate(25, 1);
  screen.PrintLine("x");
  EXPECT_EQ(screen.RowText(1, 1, 6), "second");
  EXPECT_EQ(screen.RowText(25, 1, 1), "x");
  EXPECT_EQ(screen.placedRow(), 24);
}

TEST_F(TextScreenTest, CursorRowFollowsThePendingWrap) {
  struct Case {
    int row, column;
    std::size_t length;
    int expected;
  };
  // From column 3, 78 characters end in column 80 and leave a wrap pending, hence row 22; 77 leave
  // column 80 free, hence row 21. A wrap from row 24 or 25 leads to row 24, as there is no text
  // row below it.
  for (const Case& c : {Case{21, 3, 78, 22}, Case{21, 3, 77, 21}, Case{24, 1, 80, 24},
                        Case{25, 1, 80, 24}, Case{24, 54, 26, 24}}) {
    screen.Locate(c.row, c.column);
    screen.PrintText(std::string(c.length, ' '));
    EXPECT_EQ(screen.CursorRow(), c.expected) << c.row << "," << c.column << "+" << c.length;
  }
}

TEST_F(TextScreenTest, TextPastColumn80ContinuesOnTheNextRow) {
  screen.Locate(7, 75);
  screen.PrintText("0123456789");
  EXPECT_EQ(screen.RowText(7, 75, 80), "012345");
  EXPECT_EQ(screen.RowText(8, 1, 4), "6789");
}

// Each call changes one half of the cell and keeps the other, and the cursor stays where printing
// "A" left it.
TEST_F(TextScreenTest, PutCellWritesOnlyWhatItIsGiven) {
  screen.Locate(4, 1);
  screen.PrintText("A");
  screen.PutAttribute(4, 1, 112);
  EXPECT_EQ(screen.At(4, 1), (Cell{'A', 112}));
  screen.PutCharacter(4, 1, 'B');
  EXPECT_EQ(screen.At(4, 1), (Cell{'B', 112}));
  EXPECT_EQ(screen.placedColumn(), 2);
}

// Pieces of every width, shorter and longer than the block the move is done
// in, at both edges of the row; rows 5 and 6 take rows 6 and 7.
TEST_F(TextScreenTest, MoveRowsUpMovesExactlyTheColumnsGiven) {
  // The letter advances by one per column and by two per row (80 % 26), and the attribute is the
  // row number, so a cell taken from a neighbouring place does not match.
  auto mark = [](int row, int column) {
    return Cell{static_cast<std::uint8_t>('A' + (row * 80 + column) % 26),
                static_cast<std::uint8_t>(row)};
  };
  for (int first = 1; first <= 80; first += 7) {
    for (int last = first; last <= 80; ++last) {
      // Painted afresh for each piece, because the move before changed rows 5 and 6. Rows 4 and 8
      // lie outside the move and must stay as they are.
      for (int row = 4; row <= 8; ++row) {
        for (int column = 1; column <= 80; ++column) {
          const Cell cell = mark(row, column);
          screen.PutCell(row, column, cell.character, cell.attribute);
        }
      }
      screen.MoveRowsUp(5, 7, 1, first, last);
      for (int row = 4; row <= 8; ++row) {
        for (int column = 1; column <= 80; ++column) {
          // Row 7 is only a source: MoveRowsUp leaves it unblanked, and a caller that wants it
          // empty fills it itself.
          const bool moved = row >= 5 && row <= 6 && column >= first && column <= last;
          const Cell expected = mark(moved ? row + 1 : row, column);
          ASSERT_EQ(screen.At(row, column).character, expected.character)
              << first << ".." << last << " row " << row << " column " << column;
          ASSERT_EQ(screen.At(row, column).attribute, expected.attribute);
        }
      }
    }
  }
}

TEST_F(TextScreenTest, ClearScreenBlanksAll25RowsAndHomesTheCursor) {
  // Printing in the last cell leaves a wrap pending, which clearing must drop along with the text.
  screen.Locate(25, 80);
  screen.PrintText("x");
  screen.ClearScreen();
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(screen.RowText(row), std::string(80, ' '));
  EXPECT_EQ(screen.placedRow(), 1);
  EXPECT_EQ(screen.placedColumn(), 1);
}

TEST_F(TextScreenTest, PollKeyNeverWaits) {
  EXPECT_EQ(screen.PollKey(), "");
  terminal.TypeKeys({keys::kRight, "a"});
  EXPECT_EQ(screen.PollKey(), keys::kRight);
  EXPECT_EQ(screen.PollKey(), "a");
}

TEST_F(TextScreenTest, ReadLineEchoesAfterThePromptAndBreaksTheLine) {
  screen.Locate(4, 1, CursorVisibility::kHidden);
  terminal.TypeText("c:\\arcx");
  terminal.TypeKeys({keys::kBackspace, keys::kEnter});
  EXPECT_EQ(screen.ReadLine("Enter new Drive and Path: "), "c:\\arc");
  // The prompt takes 26 columns and the answer 6, so column 33 is where the "x" stood before
  // Backspace; it must be blank again.
  EXPECT_EQ(screen.RowText(4, 1, 33), "Enter new Drive and Path: c:\\arc ");
  EXPECT_EQ(screen.placedRow(), 5);
  EXPECT_EQ(screen.placedColumn(), 1);
  EXPECT_FALSE(screen.cursorVisible());
  EXPECT_EQ(screen.cursorShape(), CursorShape::kHidden);
}

TEST_F(TextScreenTest, ReadLineOfJustEnterIsEmpty) {
  screen.Locate(3, 1);
  terminal.Type(keys::kEnter);
  EXPECT_EQ(screen.ReadLine("Search: "), "");
}

TEST_F(TextScreenTest, ReadLineEditsWithCursorKeysAndInsertMode) {
  screen.Locate(3, 1);
  terminal.TypeText("ac");
  // The line goes "ac", then "abc" with "b" inserted before "c", then "bc" once Home and Delete
  // remove the "a", then "bcd".
  terminal.TypeKeys(
      {keys::kLeft, keys::kInsert, "b", keys::kHome, keys::kDelete, keys::kEnd, "d", keys::kEnter});
  EXPECT_EQ(screen.ReadLine("> "), "bcd");
  // The last key was read with insert mode on: the half block showed.
  EXPECT_EQ(terminal.lastCursorShape(), CursorShape::kHalfBlock);
}

// Each key that means nothing in a typed line sounds one tone and leaves
// the line as it was, wherever the caret stands.
TEST_F(TextScreenTest, ReadLineSoundsOneToneForEachKeyThatMeansNothing) {
  const auto x = [](int code) { return keys::Extended(static_cast<char>(code)); };
  const std::vector<std::string> meaningless = {x(48),
                                                x(14),
                                                x(155),
                                                keys::Function(1),
                                                keys::kUp,
                                                keys::kDown,
                                                keys::kPageUp,
                                                keys::kTab,
                                                "\x01",
                                                "\x13",
                                                "\x7f",
                                                "\n",
                                                keys::kNoMeaning,
                                                x(115),
                                                x(94),
                                                x(15)};
  for (const std::string& key : meaningless) {
    SCOPED_TRACE(testing::PrintToString(key));
    // A new terminal and screen for each key let the tones count from none. The variable does not
    // get in the way of keys::kLeft, since a name before :: is not looked up among variables.
    HeadlessTerminal keys;
    TextScreen typed(keys);
    keys.TypeText("ABCD");
    // Two steps left put the caret between "B" and "C"; the key is then pressed twice, which
    // accounts for the two tones expected.
    keys.TypeKeys({keys::kLeft, keys::kLeft, key, key, keys::kEnter});
    typed.Locate(4, 1);
    EXPECT_EQ(typed.ReadLine("> "), "ABCD");
    EXPECT_EQ(keys.tones(), std::vector<ToneRecord>(2, ToneRecord{165, 4}));
  }
}

TEST_F(TextScreenTest, ReadLineSoundsTheToneForACharacterThatFindsNoRoom) {
  screen.Locate(4, 1);
  const std::string full(TextScreen::kMaxLineLength, 'a');
  // The line is already at its limit when "b" arrives, so "b" is refused with the one tone counted
  // below.
  terminal.TypeText(full + "b");
  terminal.TypeKeys({keys::kEsc, "c", keys::kEnter});
  EXPECT_EQ(screen.ReadLine("> "), "c");  // Esc empties the line without a tone
  EXPECT_EQ(terminal.tones().size(), 1u);
}

TEST_F(TextScreenTest, ReadLineTakesLinesLongerThanTheRestOfTheRow) {
  screen.Locate(4, 1);
  std::string typed;
  for (int i = 0; i < 100; ++i) typed.push_back(static_cast<char>('a' + i % 26));
  terminal.TypeText(typed);
  terminal.Type(keys::kEnter);
  // After the prompt 54 columns are left in row 4 for 100 characters, yet the whole line must be
  // returned.
  EXPECT_EQ(screen.ReadLine("Enter new Drive and Path: "), typed);
  EXPECT_EQ(screen.RowText(5), std::string(80, ' '));  // nothing spilled below
}

TEST_F(TextScreenTest, ExternalCommandShowsTheCursorOnlyWhileItRuns) {
  screen.Locate(21, 3, CursorVisibility::kHidden);
  screen.BeginExternalCommand();
  EXPECT_EQ(screen.cursorShape(), CursorShape::kUnderline);
  screen.EndExternalCommand();
  EXPECT_EQ(screen.cursorShape(), CursorShape::kHidden);
  EXPECT_EQ(screen.CursorRow(), 21);
}

TEST_F(TextScreenTest, TheFirstCommandAfterAKeyShowsWhatTheKeyChangedBeforeItRuns) {
  terminal.TypeKeys({"G", "Q"});
  screen.NextKey();
  // Read after NextKey, so that refreshes made while waiting for the key are not counted. "Q" is
  // still queued at this point.
  const int afterKey = terminal.refreshCount();
  clock.Advance(std::chrono::milliseconds(1));  // well within the refresh interval
  screen.PrintText("WAIT");
  screen.BeginExternalCommand();
  EXPECT_EQ(terminal.refreshCount(), afterKey + 1);
  EXPECT_EQ(terminal.lastCursorShape(), CursorShape::kUnderline);
}

// While work runs, the terminal is brought up to date about 30 times a
// second, however often the screen is asked.
TEST_F(TextScreenTest, RefreshesWhenDueOnlyOncePerInterval) {
  screen.Refresh();
  const int first = terminal.refreshCount();
  struct Step {
    int milliseconds;  // since the step before
    int refreshes;     // in all since the first
  };
  // The waits add up until a refresh: 0 and 32 ms are too early, 33 ms brings the first. Counting
  // then starts again, so 1 ms more does nothing and 41 ms brings the second.
  for (const Step step : {Step{0, 0}, Step{32, 0}, Step{1, 1}, Step{1, 1}, Step{40, 2}}) {
    SCOPED_TRACE(step.milliseconds);
    clock.Advance(std::chrono::milliseconds(step.milliseconds));
    screen.RefreshIfDue();
    EXPECT_EQ(terminal.refreshCount() - first, step.refreshes);
  }
}

}  // namespace
}  // namespace mirnovet
