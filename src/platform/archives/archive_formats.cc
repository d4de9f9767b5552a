// The --formats list and the extensions it selects.
#include "platform/archives/archive_formats.h"

#include <array>

namespace mirnovet {
namespace {

struct FormatName {
  std::string_view word;
  ArchiveFormat format;
  std::array<std::string_view, 2> extensions;  // the second may be empty
};

// Extensions() walks this table, so its order, not the user's, fixes the order of the extensions
// and of the dir pattern: "zip,pak" gives "*.PAK;*.ARK;*.ZIP".
constexpr std::array<FormatName, 6> kFormats = {{
    {"arc", ArchiveFormat::kArc, {"ARC", ""}},
    {"pak", ArchiveFormat::kPak, {"PAK", "ARK"}},
    {"zip", ArchiveFormat::kZip, {"ZIP", ""}},
    {"lzh", ArchiveFormat::kLzh, {"LZH", "LHA"}},
    {"arj", ArchiveFormat::kArj, {"ARJ", ""}},
    {"zoo", ArchiveFormat::kZoo, {"ZOO", ""}},
}};

}  // namespace

std::vector<std::string_view> ArchiveFormats::Extensions() const {
  std::vector<std::string_view> extensions;
  for (const FormatName& name : kFormats) {
    if (!Has(name.format)) continue;
    for (std::string_view extension : name.extensions) {
      if (!extension.empty()) extensions.push_back(extension);
    }
  }
  return extensions;
}

std::string ArchiveFormats::DirPattern() const {
  std::string pattern;
  for (std::string_view extension : Extensions()) {
    if (!pattern.empty()) pattern.push_back(';');
    pattern.append("*.").append(extension);
  }
  return pattern;
}

// Whether `word` is `name` (lower case) in any case.
static bool IsWord(std::string_view word, std::string_view name) {
  if (word.size() != name.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    // Only A to Z are folded, whatever the locale.
    const char c =
        word[i] >= 'A' && word[i] <= 'Z' ? static_cast<char>(word[i] - 'A' + 'a') : word[i];
    if (c != name[i]) return false;
  }
  return true;
}

// `formats` is assigned only after the last word has passed, so a rejected list leaves the
// caller's set as it was; `error` is untouched on success.
bool ParseArchiveFormats(std::string_view list, ArchiveFormats& formats, std::string& error) {
  // Starts from no formats at all. A default-constructed set would hold ARC, and "zip" would then
  // select ARC as well.
  ArchiveFormats parsed = ArchiveFormats::Of({});
  for (;;) {
    const std::size_t comma = list.find(',');
    // Without a comma, npos makes this the rest of the list. An empty list, or "arc," after its
    // comma, yields an empty word, which matches nothing and is refused.
    const std::string_view word = list.substr(0, comma);
    bool known = false;
    if (IsWord(word, "all")) {
      parsed = ArchiveFormats::All();
      known = true;
    }
    for (const FormatName& name : kFormats) {
      if (!known && IsWord(word, name.word)) {
        parsed = parsed.With(ArchiveFormats::Of({name.format}));
        known = true;
      }
    }
    if (!known) {
      error = "'" + std::string(word) + "' is no format (arc, pak, zip, lzh, arj, zoo, all)";
      return false;
    }
    if (comma == std::string_view::npos) break;
    list.remove_prefix(comma + 1);
  }
  formats = parsed;
  return true;
}

}  // namespace mirnovet
