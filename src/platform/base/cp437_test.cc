// The code page 437 table, its way back, and the line-drawing fallback.
#include "platform/base/cp437.h"

#include <gtest/gtest.h>

namespace mirnovet {
namespace {

TEST(Cp437Test, ShowsEachByteAsItsPcGlyph) {
  struct Case {
    std::uint8_t byte;
    char32_t glyph;
  };
  // Bytes 0 and 32 both show a plain space, but 255 is the no-break space, which keeps it distinct
  // for the way back.
  const Case cases[] = {
      {0, U' '},   {1, U'☺'},   {3, U'♥'},        {7, U'•'},   {13, U'♪'},  {27, U'←'},
      {31, U'▼'},  {32, U' '},  {65, U'A'},       {126, U'~'}, {127, U'⌂'}, {128, U'Ç'},
      {130, U'é'}, {156, U'£'}, {176, U'░'},      {179, U'│'}, {186, U'║'}, {196, U'─'},
      {201, U'╔'}, {205, U'═'}, {218, U'┌'},      {219, U'█'}, {224, U'α'}, {225, U'ß'},
      {248, U'°'}, {254, U'■'}, {255, U'\u00A0'},
  };
  // The byte is printed as an int because a uint8_t would come out as a character.
  for (const Case& c : cases) EXPECT_EQ(Cp437ToUnicode(c.byte), c.glyph) << int{c.byte};
}

TEST(Cp437Test, TypedCharactersFindTheirByteBack) {
  // Every glyph of 128-255 is distinct, so each leads back to its own byte.
  for (int byte = 128; byte < 256; ++byte) {
    // An empty optional is unequal to any number, so a glyph that finds no byte fails here as
    // well.
    EXPECT_EQ(UnicodeToCp437High(Cp437ToUnicode(static_cast<std::uint8_t>(byte))), byte);
  }
  // 'A' is a valid character, but its byte lies below 128, outside what this lookup answers for.
  EXPECT_EQ(UnicodeToCp437High(U'A'), std::nullopt);
  EXPECT_EQ(UnicodeToCp437High(U'€'), std::nullopt);
  EXPECT_EQ(UnicodeToCp437High(U'☺'), std::nullopt);  // typed, it is not a control code
}

TEST(Cp437Test, BoxCharactersFallBackToLines) {
  for (int byte = 179; byte <= 218; ++byte) {
    EXPECT_NE(LineDrawingFallback(static_cast<std::uint8_t>(byte)), LineGlyph::kNone) << byte;
  }
  EXPECT_EQ(LineDrawingFallback(196), LineGlyph::kHorizontal);
  EXPECT_EQ(LineDrawingFallback(205), LineGlyph::kHorizontal);
  EXPECT_EQ(LineDrawingFallback(186), LineGlyph::kVertical);
  EXPECT_EQ(LineDrawingFallback(201), LineGlyph::kUpperLeft);
  EXPECT_EQ(LineDrawingFallback(187), LineGlyph::kUpperRight);
  EXPECT_EQ(LineDrawingFallback(200), LineGlyph::kLowerLeft);
  EXPECT_EQ(LineDrawingFallback(188), LineGlyph::kLowerRight);
  EXPECT_EQ(LineDrawingFallback(195), LineGlyph::kTeeRight);
  EXPECT_EQ(LineDrawingFallback(180), LineGlyph::kTeeLeft);
  EXPECT_EQ(LineDrawingFallback('A'), LineGlyph::kNone);
  EXPECT_EQ(LineDrawingFallback(130), LineGlyph::kNone);
}

}  // namespace
}  // namespace mirnovet
