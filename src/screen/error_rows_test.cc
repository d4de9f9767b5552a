#include "screen/error_rows.h"

#include <gtest/gtest.h>

#include <string>

namespace mirnovet {
namespace {

TEST(ErrorRowsTest, ALongMessageGoesOnOnRowFourBrokenAtABlank) {
  const std::string eighty = std::string(75, 'a') + " bbbb";
  const struct {
    std::string message, row3, row4;
    bool whole;
  } cases[] = {
      {"Subdirectory not found", "Subdirectory not found", "Press any key to continue...", true},
      {eighty, eighty, "Press any key to continue...", true},
      {eighty + " c", eighty, "c Press any key to continue...", true},
      {std::string(76, 'a') + " bbbb", std::string(76, 'a'), "bbbb Press any key to continue...",
       true},
      // The blank in column 81 ends row 3 exactly.
      {eighty + " " + std::string(51, 'c'), eighty,
       std::string(51, 'c') + " Press any key to continue...", true},
      // A word longer than the row is cut at its end; so is a tail longer
      // than the room left before the prompt.
      {std::string(85, 'w'), std::string(80, 'w'), "wwwww Press any key to continue...", false},
      {eighty + " " + std::string(60, 'c'), eighty,
       std::string(51, 'c') + " Press any key to continue...", false},
  };
  for (const auto& c : cases) {
    const ErrorRows rows = LayOutErrorRows(c.message);
    EXPECT_EQ(rows.row3, c.row3) << c.message;
    EXPECT_EQ(rows.row4, c.row4) << c.message;
    EXPECT_LE(rows.row4.size(), 80u);
    EXPECT_EQ(FitsErrorRows(c.message), c.whole) << c.message;
  }
}

}  // namespace
}  // namespace mirnovet
