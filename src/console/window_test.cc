/*
 * Checks DrawWindow and ScrollWindow cell by cell against a screen filled beforehand with a
 * marker, so that a cell painted by mistake shows up as well as one left out. The standing result
 * is read from the screen; the steps of an animation are read from the grids that the recording
 * terminal keeps, one for each refresh. Scroll tests draw a window first, print into it and then
 * compare both the inside and the frame around it. Expected rows are written as bytes, with frame
 * characters as hex escapes.
 */
#include "console/window.h"

#include <gtest/gtest.h>

#include "support/grid_text.h"
#include "support/recording_terminal.h"

namespace mirnovet {
namespace {

// The inside is 77 columns by 11 rows, so the frame stands in columns 1 and 79 and rows 11 and 23.
// Column 80 stays outside and keeps the marker.
const WindowSpec kListingWindow{.left = 2,
                                .top = 12,
                                .right = 78,
                                .bottom = 22,
                                .title = "Archive directory",
                                .frameStyle = 1,
                                .explodeFlag = 0,
                                .foreground = 7,
                                .background = 0,
                                .page = 0,
                                .scrollLines = 1};
// The inside is 24 columns by 17 rows, framed in columns 54 and 79 and rows 6 and 24. The fields
// not named keep WindowSpec's defaults: no title, a single frame, no animation and attribute 7.
const WindowSpec kRunWindow{.left = 55, .top = 7, .right = 78, .bottom = 23};

// Differs from the attributes the windows here are drawn in, so "\x4E" in an expected string means
// an untouched cell.
constexpr std::uint8_t kMarkAttribute = 0x4E;

// Packs the attributes of one row into a string, one byte a cell, so that a stretch compares in a
// single expectation. Rows and columns count from 1 and the grid from 0; nothing checks the range.
std::string Attributes(const CellGrid& cells, int row, int first, int last) {
  std::string attributes;
  for (int column = first; column <= last; ++column) {
    attributes.push_back(static_cast<char>(cells[row - 1][column - 1].attribute));
  }
  return attributes;
}

std::string Repeat(int count, char c) {
  return std::string(static_cast<std::size_t>(count), c);
}

class WindowTest : public ::testing::Test {
 protected:
  // Every cell starts as 'x' in a marked attribute, so that untouched
  // cells stand out; the cursor stands at (5, 7).
  WindowTest() {
    for (int row = 1; row <= kScreenRows; ++row) {
      for (int column = 1; column <= kScreenColumns; ++column) {
        screen.PutCell(row, column, 'x', kMarkAttribute);
      }
    }
    screen.Locate(5, 7);
  }

  CellGrid Cells() const {
    CellGrid cells;
    for (int row = 1; row <= kScreenRows; ++row) {
      for (int column = 1; column <= kScreenColumns; ++column) {
        cells[row - 1][column - 1] = screen.At(row, column);
      }
    }
    return cells;
  }
  std::string Attributes(int row, int first, int last) const {
    // The member hides the free function of the same name, so the call has to be qualified.
    return mirnovet::Attributes(Cells(), row, first, last);
  }

  RecordingTerminal terminal;
  TextScreen screen{terminal};
};

TEST_F(WindowTest, ListingWindowCellByCell) {
  DrawWindow(screen, kListingWindow);
  EXPECT_EQ(screen.RowText(10), Repeat(80, 'x'));
  // The title and its brackets take 19 of the 77 columns, which leaves 58 for the line. A hex
  // escape swallows any hex digit right after it; "[" and "x" are none, so they can follow
  // directly.
  EXPECT_EQ(screen.RowText(11), "\xDA[Archive directory]" + Repeat(58, '\xC4') + "\xBFx");
  for (int row = 12; row <= 22; ++row) {
    EXPECT_EQ(screen.RowText(row), "\xB3" + Repeat(77, ' ') + "\xB3x") << "row " << row;
  }
  EXPECT_EQ(screen.RowText(23), "\xC0" + Repeat(77, '\xC4') + "\xD9x");
  EXPECT_EQ(screen.RowText(24), Repeat(80, 'x'));
  for (int row = 11; row <= 23; ++row) {
    EXPECT_EQ(Attributes(row, 1, 80), Repeat(79, '\x07') + "\x4E") << "row " << row;
  }
  // Drawing writes cells directly, so the cursor stays where the fixture put it.
  EXPECT_EQ(screen.placedRow(), 5);
  EXPECT_EQ(screen.placedColumn(), 7);
  EXPECT_EQ(terminal.framePauses(), 0);
}

TEST_F(WindowTest, RunWindowHasNoBracketsForAnEmptyTitle) {
  DrawWindow(screen, kRunWindow);
  EXPECT_EQ(screen.RowText(5, 53, 80), Repeat(28, 'x'));
  EXPECT_EQ(screen.RowText(6, 53, 80), "x\xDA" + Repeat(24, '\xC4') + "\xBFx");
  for (int row = 7; row <= 23; ++row) {
    EXPECT_EQ(screen.RowText(row, 53, 80), "x\xB3" + Repeat(24, ' ') + "\xB3x") << "row " << row;
  }
  EXPECT_EQ(screen.RowText(24, 53, 80), "x\xC0" + Repeat(24, '\xC4') + "\xD9x");
  EXPECT_EQ(screen.RowText(25, 53, 80), Repeat(28, 'x'));
}

// A title is drawn only if its length plus 2 is less than the inside's width. With 10 columns, 7
// letters give 9 and fit, while 8 give 10 and are left out, brackets included. Style 0 has a blank
// border but still shows its title.
TEST_F(WindowTest, TitleIsDrawnWholeOrNotAtAll) {
  struct Case {
    std::string title;
    std::int16_t frameStyle;
    std::string topBorder;  // columns 9-20 of row 4
  };
  // The inside is columns 10-19, so W = 10.
  const Case cases[] = {
      {"ABCDEFG", 1, "\xDA[ABCDEFG]\xC4\xBF"},
      {"ABCDEFGH", 1, "\xDA" + Repeat(10, '\xC4') + "\xBF"},
      {"", 1, "\xDA" + Repeat(10, '\xC4') + "\xBF"},
      {"AB", 0, " [AB]       "},
  };
  for (const Case& c : cases) {
    DrawWindow(screen, WindowSpec{.left = 10,
                                  .top = 5,
                                  .right = 19,
                                  .bottom = 6,
                                  .title = c.title,
                                  .frameStyle = c.frameStyle});
    EXPECT_EQ(screen.RowText(4, 9, 20), c.topBorder) << "title " << c.title;
  }
}

// 257 is 0x101, whose low byte selects style 1. -1 gives 255, which falls to the default style
// together with 4 and 5.
TEST_F(WindowTest, FrameStylesUseTheLowByte) {
  struct Case {
    std::int16_t style;
    std::string top, middle, bottom;  // the 3 x 3 frame around a one-cell inside
  };
  const Case cases[] = {
      {0, "   ", "   ", "   "},
      {1, "\xDA\xC4\xBF", "\xB3 \xB3", "\xC0\xC4\xD9"},
      {2, "\xC9\xCD\xBB", "\xBA \xBA", "\xC8\xCD\xBC"},
      {3, "\xD6\xC4\xB7", "\xBA \xBA", "\xD3\xC4\xBD"},
      {4, "\xD5\xCD\xB8", "\xB3 \xB3", "\xD4\xCD\xBE"},
      {5, "\xD5\xCD\xB8", "\xB3 \xB3", "\xD4\xCD\xBE"},
      {255, "\xD5\xCD\xB8", "\xB3 \xB3", "\xD4\xCD\xBE"},
      {257, "\xDA\xC4\xBF", "\xB3 \xB3", "\xC0\xC4\xD9"},
      {-1, "\xD5\xCD\xB8", "\xB3 \xB3", "\xD4\xCD\xBE"},
  };
  for (const Case& c : cases) {
    DrawWindow(screen,
               WindowSpec{.left = 10, .top = 10, .right = 10, .bottom = 10, .frameStyle = c.style});
    EXPECT_EQ(screen.RowText(9, 9, 11), c.top) << "style " << c.style;
    EXPECT_EQ(screen.RowText(10, 9, 11), c.middle) << "style " << c.style;
    EXPECT_EQ(screen.RowText(11, 9, 11), c.bottom) << "style " << c.style;
  }
}

TEST_F(WindowTest, ShadowLiesTwoColumnsLeftAndOneRowBelow) {
  // Foreground 23 blinks; background 9 counts as 1.
  DrawWindow(screen, WindowSpec{.left = 10,
                                .top = 5,
                                .right = 20,
                                .bottom = 8,
                                .explodeFlag = 2,
                                .foreground = 23,
                                .background = 9});
  // Flag 2 is above 1, which asks for the shadow, but its bit 0 is clear, so nothing is animated.
  EXPECT_EQ(terminal.framePauses(), 0);
  EXPECT_EQ(screen.RowText(4, 6, 22), "xxx\xDA" + Repeat(11, '\xC4') + "\xBFx");
  // 0x97 is colour 7, background 1 shifted to 0x10, and the blink bit 0x80 that comes from bit 4
  // of 23. The shadow does not reach beside the top border, so columns 6 to 8 keep the marker.
  EXPECT_EQ(Attributes(4, 6, 22), "\x4E\x4E\x4E" + Repeat(13, '\x97') + "\x4E");
  for (int row = 5; row <= 8; ++row) {
    EXPECT_EQ(screen.RowText(row, 6, 22), "x  \xB3" + Repeat(11, ' ') + "\xB3x") << "row " << row;
    // The shadow takes only the low four bits of the foreground, so it is 0x07 and does not blink.
    EXPECT_EQ(Attributes(row, 6, 22), "\x4E\x07\x07" + Repeat(13, '\x97') + "\x4E");
  }
  EXPECT_EQ(screen.RowText(9, 6, 22), "x  \xC0" + Repeat(11, '\xC4') + "\xD9x");
  EXPECT_EQ(Attributes(9, 6, 22), "\x4E\x07\x07" + Repeat(13, '\x97') + "\x4E");
  // Row bottom + 2 from column left - 3 to right - 1.
  EXPECT_EQ(screen.RowText(10, 6, 22), "x" + Repeat(13, ' ') + "xxx");
  EXPECT_EQ(Attributes(10, 6, 22), "\x4E" + Repeat(13, '\x07') + "\x4E\x4E\x4E");
  EXPECT_EQ(screen.RowText(11, 6, 22), Repeat(17, 'x'));
}

// Frame i of the animation is what the terminal was shown at refresh i; the
// last frame is the window as it stays.
TEST_F(WindowTest, ExplodeGrowsTheListingWindowIn13Frames) {
  WindowSpec animated = kListingWindow;
  animated.explodeFlag = 1;
  DrawWindow(screen, animated);
  // Both sides start at column 40 and have 38 columns to go, 3 at a time, which takes 13 frames.
  // The last one returns before the refresh and the pause, so 12 are recorded. The count is
  // asserted because the frames are indexed below.
  ASSERT_EQ(terminal.framePauses(), 12);
  const std::vector<CellGrid>& frames = terminal.refreshes();
  ASSERT_EQ(frames.size(), 12u);

  // After one step the inside is columns 37 to 43 and rows 16 to 18, so the frame runs from column
  // 36 to 44 and from row 15 to 19.
  EXPECT_EQ(RowText(frames[0], 15, 35, 45), "x\xDA\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xBFx");
  EXPECT_EQ(RowText(frames[0], 16, 35, 45), "x\xB3       \xB3x");
  EXPECT_EQ(RowText(frames[0], 19, 35, 45), "x\xC0\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xD9x");
  EXPECT_EQ(RowText(frames[0], 14, 35, 45), Repeat(11, 'x'));
  // The rows are complete at frame 5; the title needs an inside of 20
  // columns, which frame 4 (25 columns) is the first to have.
  EXPECT_EQ(RowText(frames[3], 11, 1, 80), Repeat(80, 'x'));
  EXPECT_EQ(RowText(frames[4], 11, 50, 52), "\xC4\xC4\xC4");
  // Frame 3 has an inside of 19 columns, one too few for the title.
  EXPECT_EQ(RowText(frames[2], 13, 30, 50), "\xDA" + Repeat(19, '\xC4') + "\xBF");
  EXPECT_EQ(RowText(frames[3], 12, 27, 47), "\xDA[Archive directory]\xC4");

  // This screen never got the marker, so its columns 1 to 79 are compared and the "x" of column 80
  // is added by hand.
  TextScreen plain{terminal};
  DrawWindow(plain, kListingWindow);
  for (int row = 11; row <= 23; ++row) {
    EXPECT_EQ(screen.RowText(row), plain.RowText(row, 1, 79) + "x") << "row " << row;
  }
}

// The slower direction sets the count. The run window needs 4 steps for its 11 columns either way
// but 8 for its rows; the shadowed one needs 2 for 5 columns and 1 for its rows. A single cell
// starts at its target and is drawn once.
TEST_F(WindowTest, ExplodeFrameCounts) {
  struct Case {
    const char* name;
    WindowSpec window;
    int frames;
  };
  const Case cases[] = {
      {"run window", {.left = 55, .top = 7, .right = 78, .bottom = 23, .explodeFlag = 1}, 8},
      {"with shadow", {.left = 10, .top = 5, .right = 20, .bottom = 8, .explodeFlag = 3}, 2},
      {"one cell",
       {.left = 10, .top = 10, .right = 10, .bottom = 10, .title = "X", .explodeFlag = 1},
       1},
  };
  for (const Case& c : cases) {
    // The terminal's count runs on from case to case, so only the difference belongs to this
    // window.
    const int pausesBefore = terminal.framePauses();
    DrawWindow(screen, c.window);
    EXPECT_EQ(terminal.framePauses() - pausesBefore, c.frames - 1) << c.name;
  }
  // The one-cell window is a plain 3 x 3 frame, too narrow for its title.
  EXPECT_EQ(screen.RowText(9, 9, 11), "\xDA\xC4\xBF");
  EXPECT_EQ(screen.RowText(10, 9, 11), "\xB3 \xB3");
  EXPECT_EQ(screen.RowText(11, 9, 11), "\xC0\xC4\xD9");
}

TEST_F(WindowTest, EveryExplodeFrameCarriesItsShadow) {
  DrawWindow(screen, WindowSpec{.left = 10, .top = 5, .right = 20, .bottom = 8, .explodeFlag = 3});
  ASSERT_EQ(terminal.refreshes().size(), 1u);
  // The first frame: inside columns 12-18 (start 15, 3 either way), rows 5-8.
  EXPECT_EQ(RowText(terminal.refreshes()[0], 6, 8, 12), "x  \xB3 ");
  // The lower shadow is the inside's 7 columns plus 2, from column 9 to 17.
  EXPECT_EQ(RowText(terminal.refreshes()[0], 10, 8, 20), "x" + Repeat(9, ' ') + "xxx");
}

TEST_F(WindowTest, ScrollMovesThePrintedLineUpAndLeavesTheCursor) {
  DrawWindow(screen, kListingWindow);
  // ScrollWindow takes the fill attribute from the inside's top-left cell before it moves
  // anything. A colour of its own there shows in row 22 where the blanks got theirs.
  screen.PutAttribute(12, 2, 0x1F);
  screen.Locate(12, 3);
  screen.PrintText("gone");
  screen.Locate(21, 3);
  screen.PrintText("ARCHIVE1.ARC");
  ScrollWindow(screen, 2, 12, 78, 22, 1);

  EXPECT_EQ(screen.RowText(20, 1, 80), "\xB3 ARCHIVE1.ARC" + Repeat(64, ' ') + "\xB3x");
  EXPECT_EQ(screen.RowText(21, 1, 80), "\xB3" + Repeat(77, ' ') + "\xB3x");
  EXPECT_EQ(screen.RowText(22, 1, 80), "\xB3" + Repeat(77, ' ') + "\xB3x");
  EXPECT_EQ(Attributes(22, 1, 80), "\x07" + Repeat(77, '\x1F') + "\x07\x4E");
  EXPECT_EQ(screen.RowText(11, 1, 20), "\xDA[Archive directory]");
  EXPECT_EQ(screen.RowText(12, 1, 80), "\xB3" + Repeat(77, ' ') + "\xB3x");
  EXPECT_EQ(screen.RowText(23, 1, 3), "\xC0\xC4\xC4");
  EXPECT_EQ(screen.CursorRow(), 21);
  // The name began in column 3 and has 12 characters. The text moved up a row, but the cursor did
  // not go with it.
  EXPECT_EQ(screen.placedColumn(), 15);
}

TEST_F(WindowTest, ScrollAfterALineEndingInColumn80KeepsTheNextRow) {
  DrawWindow(screen, kListingWindow);
  screen.Locate(21, 3);
  // Runs from column 3 to 80, over the right border and the marker beside it, and leaves a wrap
  // pending.
  screen.PrintText(Repeat(78, 'L'));
  ScrollWindow(screen, kListingWindow);
  EXPECT_EQ(screen.RowText(20, 2, 80), " " + Repeat(76, 'L') + "\xB3x");
  // Columns 79 and 80 are outside the inside and do not scroll, so row 20 gets 76 of the letters
  // and two stay behind. The pending wrap survives too, hence row 22 below.
  EXPECT_EQ(screen.RowText(21, 79, 80), "LL");
  EXPECT_EQ(screen.CursorRow(), 22);
}

TEST_F(WindowTest, ScrollByZeroBlanksTheWholeInside) {
  DrawWindow(screen, kRunWindow);
  // Text in each inside row makes a row that was not blanked stand out.
  for (int row = 7; row <= 23; ++row) {
    screen.Locate(row, 55);
    screen.PrintText("NAME.ARC");
  }
  ScrollWindow(screen, 55, 7, 78, 23, 0);
  for (int row = 7; row <= 23; ++row) {
    EXPECT_EQ(screen.RowText(row, 53, 80), "x\xB3" + Repeat(24, ' ') + "\xB3x") << "row " << row;
  }
}

TEST_F(WindowTest, CellsOffTheScreenAreSkipped) {
  // Frame, shadow and explode steps all reach past the edges; a reversed
  // rectangle still ends its animation.
  DrawWindow(screen, WindowSpec{.left = 1, .top = 1, .right = 255, .bottom = 30, .explodeFlag = 3});
  EXPECT_EQ(screen.At(1, 1).character, ' ');
  EXPECT_EQ(screen.At(25, 80).character, ' ');
  // With left and right swapped, both start at column 35 and pass each other on the way to 60 and
  // 10. Each edge stops at its target, so the loop ends although the width turns negative.
  DrawWindow(screen, WindowSpec{.left = 60, .top = 20, .right = 10, .bottom = 4, .explodeFlag = 1});
  // The corner (0, 0) is off the screen, so the blanks take the print attribute, and the rectangle
  // is cut to rows 1 to 25 and columns 1 to 80.
  ScrollWindow(screen, 0, 0, 255, 255, 1);
  ScrollWindow(screen, 70, 20, 90, 30, 3);
}

}  // namespace
}  // namespace mirnovet
