// Upper-casing as DOS does it: the letters a-z become A-Z and every other
// byte, code page 437's accented letters included, stays as it is.
#pragma once

#include <string>
#include <string_view>

namespace mirnovet {

constexpr char UpperAscii(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

inline std::string UpperAscii(std::string_view text) {
  std::string upper{text};
  for (char& c : upper) c = UpperAscii(c);
  return upper;
}

}  // namespace mirnovet
