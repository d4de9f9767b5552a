/*
 * Draws a run's window on a headless 80-column terminal and reads the cells back to check what
 * stands inside the frame, on it and beside it. The fixture clears the screen, draws the window
 * and then finds the progress row, so that a test starts where a command's output would. The tests
 * write through the progress calls, or print as a command does and have the window take the text
 * back in, and compare the 23 text columns, 56 to 78, with the rows expected.
 */
#include "catalogue/run_window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/headless_terminal.h"

namespace mirnovet {
namespace {

constexpr std::uint8_t kVertical = 0xb3;  // the single frame's side

class RunWindowTest : public ::testing::Test {
 protected:
  RunWindowTest() {
    screen.ClearScreen();
    DrawRunWindow(screen);
    LocateProgressRow(screen);
  }
  // What a command prints at the cursor: a line and its break.
  void CommandPrints(std::string_view line) { screen.PrintLine(line); }

  // Declared before the screen, which is built on it: members are constructed in the order they
  // are declared.
  HeadlessTerminal terminal;
  TextScreen screen{terminal};
};

TEST_F(RunWindowTest, AProgressLineStandsOnRow21) {
  // The break moves this line up to row 20, so that the next one stands on row 21 in its turn.
  ProgressLine(screen, "Volume: UTILS 2", LineEnd::kBreak);
  ProgressLine(screen, "  TOOLS.COM", LineEnd::kNone);
  EXPECT_EQ(screen.RowText(20, 56, 78), "Volume: UTILS 2        ");
  EXPECT_EQ(screen.RowText(21, 56, 78), "  TOOLS.COM            ");
  EXPECT_EQ(screen.RowText(22, 56, 78), std::string(23, ' '));
}

// The run's own messages, at the window's 23 columns: whole on one row,
// or broken at a blank onto two, never over the frame.
TEST_F(RunWindowTest, TheRunsOwnMessagesFitTheWindow) {
  struct Case {
    std::string text;
    std::vector<std::string> rows;
  } cases[] = {
      {"Not read: 3 of 5", {"Not read: 3 of 5"}},
      {"Not read: 1000000 of 1000000", {"Not read: 1000000 of", "1000000"}},
      {"No archives found", {"No archives found"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    screen.ClearScreen();
    DrawRunWindow(screen);
    ProgressMessage(screen, c.text);
    // A message ends on row 21: one row starts there, two start on row 20.
    const int first = 22 - static_cast<int>(c.rows.size());
    for (std::size_t i = 0; i < c.rows.size(); ++i) {
      std::string row = c.rows[i];
      row.resize(23, ' ');
      EXPECT_EQ(screen.RowText(first + static_cast<int>(i), 56, 78), row);
    }
    for (int row = 7; row <= 23; ++row) EXPECT_EQ(screen.At(row, 79).character, kVertical) << row;
  }
}

TEST_F(RunWindowTest, AShortMessageComesBackWithoutThePieceOfFrameBesideIt) {
  CommandPrints("File not found");
  KeepMessageInWindow(screen);
  EXPECT_EQ(screen.RowText(20, 56, 78), std::string(23, ' '));
  EXPECT_EQ(screen.RowText(21, 56, 78), "File not found         ");
  EXPECT_EQ(screen.At(22, 79).character, kVertical);
  EXPECT_EQ(screen.RowText(23, 1, 53), std::string(53, ' '));
}

TEST_F(RunWindowTest, AMessagePastTheFrameIsWrappedInsideAndTheFrameMended) {
  // 24 + 25 characters: over column 79 and 80 onto row 23.
  CommandPrints("Invalid drive specified, the drive is not ready");
  KeepMessageInWindow(screen);
  EXPECT_EQ(screen.RowText(19, 56, 78), "Invalid drive          ");
  EXPECT_EQ(screen.RowText(20, 56, 78), "specified, the drive is");
  EXPECT_EQ(screen.RowText(21, 56, 78), "not ready              ");
  EXPECT_EQ(screen.RowText(22, 56, 78), std::string(23, ' '));
  for (int row = 7; row <= 23; ++row) EXPECT_EQ(screen.At(row, 79).character, kVertical) << row;
  EXPECT_EQ(screen.RowText(22, 80, 80), " ");
  EXPECT_EQ(screen.RowText(23, 1, 53), std::string(53, ' '));
}

TEST_F(RunWindowTest, ClearingBlanksTheWindowAndWhatRanPastIt) {
  // Sixty characters cannot fit the window's 23 columns, so the line has to run on outside it.
  CommandPrints(std::string(60, 'x'));
  ClearRunWindowArea(screen);
  for (int row = 1; row <= 24; ++row) EXPECT_EQ(screen.RowText(row), std::string(80, ' ')) << row;
}

TEST_F(RunWindowTest, TheTitleNamesTheDiskCutToFitTheFrame) {
  struct Case {
    std::string_view diskName;
    std::string_view title;  // between the corners, "─" shown as '-'
  };
  // There are 24 columns between the corners: the long name is cut to 21 characters, which make 24
  // with two brackets and one piece of frame.
  const Case cases[] = {
      {"", "------------------------"},
      {"disk1.img", "[disk1.img]-------------"},
      {"a-very-long-name-of-a-disk.img", "[a-very-long-name-of-a]-"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.diskName);
    DrawRunWindow(screen, c.diskName);
    std::string top = screen.RowText(6, 55, 78);
    for (char& ch : top) {
      // The cast matters where char is signed: there the byte 0xc4 reads as -60 and would never
      // match.
      if (static_cast<std::uint8_t>(ch) == 0xc4) ch = '-';
    }
    EXPECT_EQ(top, c.title);
  }
}

}  // namespace
}  // namespace mirnovet
