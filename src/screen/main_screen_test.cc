/*
 * Checks the mode word's painting and the single-key wait by running them on a fresh test App and
 * reading back the screen cells, the stored mode and the count of keys left.
 */
#include "screen/main_screen.h"

#include <gtest/gtest.h>

#include "support/test_app.h"

namespace mirnovet {
namespace {

TEST(ShowModeTest, FourAndFiveLetterWordsClearWhatTheyMust) {
  TestApp t;
  t.screen.ClearScreen();
  ShowMode(t.app, "MENU", Blink::kSteady);
  ShowMode(t.app, "PAUSE", Blink::kSteady);
  EXPECT_EQ(t.screen.RowText(1, 72, 80), "PAUSE    ");
  for (int column = 72; column <= 76; ++column) EXPECT_EQ(t.screen.At(1, column).attribute, 112);
  for (int column = 77; column <= 80; ++column) EXPECT_EQ(t.screen.At(1, column).attribute, 7);

  // This mark tells the two clearing widths apart: "ERROR" clears columns 77-78 and leaves it,
  // "WAIT" clears 76-79 and wipes it.
  t.screen.PutCell(1, 79, 'x', 7);  // only a four-letter word clears column 79
  ShowMode(t.app, "ERROR", Blink::kBlinking);
  EXPECT_EQ(t.screen.RowText(1, 72, 79), "ERROR  x");
  ShowMode(t.app, "WAIT", Blink::kBlinking);
  EXPECT_EQ(t.screen.RowText(1, 72, 80), "WAIT     ");
  for (int column = 72; column <= 75; ++column) EXPECT_EQ(t.screen.At(1, column).attribute, 240);
  for (int column = 76; column <= 79; ++column) EXPECT_EQ(t.screen.At(1, column).attribute, 7);
  EXPECT_EQ(t.app.mode.word, "WAIT");
  EXPECT_TRUE(t.app.mode.blinking);
}

TEST(WaitKeyTest, TakesExactlyOneKeyOrdinaryOrExtended) {
  TestApp t;
  // The arrow is two characters, NUL and 72, yet must count as one key, leaving "a" for the second
  // wait.
  t.terminal.TypeKeys({keys::kUp, "a"});
  WaitKey(t.app);
  EXPECT_EQ(t.terminal.KeysLeft(), 1u);
  WaitKey(t.app);
  EXPECT_EQ(t.terminal.KeysLeft(), 0u);
}

}  // namespace
}  // namespace mirnovet
