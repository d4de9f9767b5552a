// The error message's two rows: broken at a blank, never inside a word.
#include "screen/error_rows.h"

#include "console/text_screen.h"

namespace mirnovet {
namespace {

constexpr std::size_t kRow = static_cast<std::size_t>(kScreenColumns);
// Room on row 4 for the end of a message: the prompt and one blank stay.
constexpr std::size_t kTailRoom = kRow - kPressAnyKey.size() - 1;

// Where row 3 ends: the whole message when it fits, else the last blank
// that leaves at most one row before it; npos when there is no such blank.
std::size_t RowThreeEnd(std::string_view message) {
  if (message.size() <= kRow) return message.size();
  return message.substr(0, kRow + 1).rfind(' ');
}

}  // namespace

bool FitsErrorRows(std::string_view message) {
  const std::size_t end = RowThreeEnd(message);
  if (end == message.size()) return true;
  return end != std::string_view::npos && message.size() - end - 1 <= kTailRoom;
}

ErrorRows LayOutErrorRows(std::string_view message) {
  const std::size_t end = RowThreeEnd(message);
  if (end == message.size()) return {std::string(message), std::string(kPressAnyKey)};
  // A word longer than the row is cut at the row's end.
  const bool atBlank = end != std::string_view::npos;
  const std::size_t rowThree = atBlank ? end : kRow;
  const std::string_view rest = message.substr(atBlank ? end + 1 : kRow);
  std::string row4(rest.substr(0, kTailRoom));
  row4 += ' ';
  row4 += kPressAnyKey;
  return {std::string(message.substr(0, rowThree)), row4};
}

}  // namespace mirnovet
