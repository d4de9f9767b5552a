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

// Whether `text` is UTF-8 with at least one character of more than one
// byte: a name stored by a system that wrote UTF-8, not code page 437.
bool IsMultiByteUtf8(std::string_view text) {
  bool multiByte = false;
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t length = 1;
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
    } else if (lead >= 0x80) {
      return false;
    }
    if (length > text.size() - i) return false;
    for (std::size_t k = 1; k < length; ++k) {
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
    }
    multiByte = multiByte || length > 1;
    i += length;
  }
  return multiByte;
}

// The first `width` bytes of `part`, or fewer where the cut would fall
// inside a UTF-8 character: a name never ends in half a character.
std::string_view CutTo(std::string_view part, std::size_t width, bool utf8) {
  if (part.size() <= width) return part;
  std::size_t cut = width;
  if (utf8) {
    while (cut > 0 && (static_cast<unsigned char>(part[cut]) & 0xC0) == 0x80) --cut;
  }
  return part.substr(0, cut);
}

}  // namespace

std::size_t DosMemberName(std::string_view storedPath, char (&out)[12], bool ffSeparates) {
  std::size_t start = 0;
  for (std::size_t i = 0; i < storedPath.size(); ++i) {
    const char c = storedPath[i];
    if (c == '/' || c == '\\' || (ffSeparates && static_cast<unsigned char>(c) == 0xFF)) {
      start = i + 1;
    }
  }
  const std::string_view last = storedPath.substr(start);
  if (last.empty()) return 0;
  const std::size_t dot = last.find('.');
  std::string_view base = last.substr(0, dot);
  std::string_view extension;
  if (dot != std::string_view::npos) {
    extension = last.substr(dot + 1);
    extension = extension.substr(0, extension.find('.'));
  }
  const bool utf8 = IsMultiByteUtf8(last);
  std::size_t length = 0;
  if (base.empty()) out[length++] = '_';
  for (char c : CutTo(base, kBaseWidth, utf8)) out[length++] = DosCharacter(c);
  if (!extension.empty()) {
    out[length++] = '.';
    for (char c : CutTo(extension, kExtensionWidth, utf8)) out[length++] = DosCharacter(c);
  }
  return length;
}

}  // namespace mirnovet
