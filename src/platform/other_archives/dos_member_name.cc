// Stored member names cut to DOS's 8.3.
#include "platform/other_archives/dos_member_name.h"

#include <string_view>

#include "platform/base/ascii_case.h"

namespace mirnovet {
namespace {

constexpr std::size_t kBaseWidth = 8;
constexpr std::size_t kExtensionWidth = 3;

char DosCharacter(char c) {
  constexpr std::string_view kRefused = " \"*+,:;<=>?[]|";
  if (kRefused.find(c) != std::string_view::npos) return '_';
  return UpperAscii(c);
}

}  // namespace

// Fills at most 8 + 1 + 3 = 12 characters, so the longest name takes the whole of `out` and no
// terminating zero is written: callers must use the returned length.
std::size_t DosMemberName(std::string_view storedPath, char (&out)[12], bool ffSeparates) {
  std::size_t start = 0;
  for (std::size_t i = 0; i < storedPath.size(); ++i) {
    const char c = storedPath[i];
    // Where char is signed, 0xFF reads as -1, so the comparison needs the unsigned value.
    if (c == '/' || c == '\\' || (ffSeparates && static_cast<unsigned char>(c) == 0xFF)) {
      start = i + 1;
    }
  }
  const std::string_view last = storedPath.substr(start);
  if (last.empty()) return 0;
  const std::size_t dot = last.find('.');
  // Without a dot, `dot` is npos and substr takes the whole component; the search for a second dot
  // below relies on the same.
  std::string_view base = last.substr(0, dot);
  std::string_view extension;
  if (dot != std::string_view::npos) {
    extension = last.substr(dot + 1);
    extension = extension.substr(0, extension.find('.'));
  }
  std::size_t length = 0;
  if (base.empty()) out[length++] = '_';
  for (char c : base.substr(0, kBaseWidth)) out[length++] = DosCharacter(c);
  if (!extension.empty()) {
    out[length++] = '.';
    for (char c : extension.substr(0, kExtensionWidth)) out[length++] = DosCharacter(c);
  }
  return length;
}

}  // namespace mirnovet
