// Code page 437: the Unicode glyph of every byte, the way back for typed
// characters, and the line-drawing stand-ins for terminals without UTF-8.
#pragma once

#include <cstdint>
#include <optional>

namespace mirnovet {

// The glyph that the PC shows for `byte`: 0 as a blank, 1-31 and 127 as the
// classic symbols (☺ ☻ ♥ ... ⌂), 128-255 as the standard code page.
char32_t Cp437ToUnicode(std::uint8_t byte);

// The byte 128-255 whose glyph is `codePoint`, for typed characters beyond
// ASCII; nothing when code page 437 has no such character.
std::optional<std::uint8_t> UnicodeToCp437High(char32_t codePoint);

// The line-drawing glyph of a VT100-style alternate character set that
// best stands for a byte, for terminals that cannot show Unicode. Double
// and mixed lines fall back to the single-line forms.
enum class LineGlyph {
  kNone,
  kHorizontal,
  kVertical,
  kUpperLeft,
  kUpperRight,
  kLowerLeft,
  kLowerRight,
  kTeeRight,  // ├: a vertical line with a branch to the right
  kTeeLeft,   // ┤
  kTeeUp,     // ┴
  kTeeDown,   // ┬
  kCross,
  kShadeLight,
  kShadeMedium,
  kBlock,
  kDiamond,
  kDegree,
  kPlusMinus,
  kBullet,
  kLessEqual,
  kGreaterEqual,
  kPi,
  kSterling,
  kArrowUp,
  kArrowDown,
  kArrowLeft,
  kArrowRight,
};

LineGlyph LineDrawingFallback(std::uint8_t byte);

}  // namespace mirnovet
