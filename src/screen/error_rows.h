// How an error message is laid out on the two prompt rows, above the key
// prompt that ends every error screen.
#pragma once

#include <string>
#include <string_view>

namespace mirnovet {

// What the error screen writes on rows 3 and 4.
struct ErrorRows {
  std::string row3;
  std::string row4;
};

inline constexpr std::string_view kPressAnyKey = "Press any key to continue...";

// `message` on row 3; one longer than the row goes on on row 4, broken at
// the last blank that fits (the blank itself not shown), and the key prompt
// follows on row 4 after a blank. A message too long for that is cut so
// that both rows and the prompt hold.
ErrorRows LayOutErrorRows(std::string_view message);

// Whether LayOutErrorRows shows `message` whole, broken only at a blank.
bool FitsErrorRows(std::string_view message);

}  // namespace mirnovet
