// Volume labels through /proc/self/mountinfo and libblkid.
#include "platform/files/volume_label.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <utility>

#include "platform/base/cp437.h"

#ifdef MIRNOVET_HAVE_BLKID
#include <blkid/blkid.h>
#endif

namespace mirnovet {
namespace {

// mountinfo writes blanks, tabs, newlines and backslashes as \ooo.
std::string Unescape(const std::string& field) {
  std::string text;
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (field[i] == '\\' && i + 3 < field.size()) {
      const std::string octal = field.substr(i + 1, 3);
      if (octal.find_first_not_of("01234567") == std::string::npos) {
        text += static_cast<char>(std::stoi(octal, nullptr, 8));
        i += 3;
        continue;
      }
    }
    text += field[i];
  }
  return text;
}

// The device mounted at `mountPoint` ("" when none); a later mount over the
// same point hides an earlier one, so the last line wins.
std::string DeviceMountedAt(const std::string& mountPoint) {
  std::ifstream mounts("/proc/self/mountinfo");
  std::string line;
  std::string device;
  while (std::getline(mounts, line)) {
    std::istringstream fields(line);
    std::string id, parent, numbers, root, point;
    fields >> id >> parent >> numbers >> root >> point;
    if (Unescape(point) != mountPoint) continue;
    const std::size_t separator = line.find(" - ");
    if (separator == std::string::npos) continue;
    std::istringstream tail(line.substr(separator + 3));
    std::string type, source;
    tail >> type >> source;
    device = Unescape(source);
  }
  return device;
}

constexpr std::size_t kDosLabelLength = 11;

// The code point of the UTF-8 sequence at the start of `text`, and its
// length; a byte that begins no valid sequence is one unknown character.
std::pair<char32_t, std::size_t> NextCodePoint(std::string_view text) {
  constexpr char32_t kUnknown = 0xFFFD;
  const auto lead = static_cast<unsigned char>(text[0]);
  if (lead < 0x80) return {lead, 1};
  const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
  if (length == 0 || lead > 0xF4 || text.size() < length) return {kUnknown, 1};
  char32_t code = lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[i]);
    if ((next & 0xC0) != 0x80) return {kUnknown, 1};
    code = (code << 6) | (next & 0x3F);
  }
  return {code, length};
}

}  // namespace

std::string DosLabel(std::string_view text) {
  std::string label;
  while (!text.empty() && label.size() < kDosLabelLength) {
    const auto [code, length] = NextCodePoint(text);
    text.remove_prefix(length);
    if (code >= 0x20 && code < 0x7F) {
      label.push_back(static_cast<char>(code));
    } else if (const auto byte = code >= 0x80 ? UnicodeToCp437High(code) : std::nullopt) {
      label.push_back(static_cast<char>(*byte));
    } else {
      label.push_back('?');
    }
  }
  return label;
}

std::optional<std::string> FileSystemLabel(const std::string& hostDir) {
#ifdef MIRNOVET_HAVE_BLKID
  char* real = realpath(hostDir.c_str(), nullptr);
  if (real == nullptr) return std::nullopt;
  const std::string device = DeviceMountedAt(real);
  std::free(real);
  if (device.rfind("/dev/", 0) != 0) return std::nullopt;  // tmpfs, proc, overlay...
  char* value = blkid_get_tag_value(nullptr, "LABEL", device.c_str());
  if (value == nullptr) return std::nullopt;
  std::string label{value};
  std::free(value);
  if (label.empty()) return std::nullopt;
  return label;
#else
  (void)hostDir;
  return std::nullopt;
#endif
}

}  // namespace mirnovet
