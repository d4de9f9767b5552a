// Text fitted to the room it is shown in: broken at blanks onto the rows
// given, never cut inside a word; what cannot fit is left out visibly.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace mirnovet {

// What marks text left out.
inline constexpr std::string_view kLeftOut = "...";

// `text` broken at blanks into at most `rows` rows of at most `width`
// columns (one byte a column, as on the text screen). A word longer than a
// row keeps its end, its front left out ("...NAME.TXT"); words that do not
// fit in the rows are left out whole after the last row's last word, which
// then ends in "...". `width` must be more than the marker's 3 columns.
std::vector<std::string> BreakAtBlanks(std::string_view text, std::size_t width, std::size_t rows);

// `name` in at most `width` columns: whole, or its end after "...".
std::string ShortenedFromFront(std::string_view name, std::size_t width);

}  // namespace mirnovet
