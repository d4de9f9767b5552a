// Catalogue lines taken apart into what their member's row does not hold,
// and rebuilt.
#include "collection/catalogue_text.h"

#include <cstdio>

namespace mirnovet {
namespace {

constexpr std::size_t kNameColumns = 12;

// The name padded to its 12 columns, as the lister shows it.
std::string NameField(std::string_view shortName) {
  std::string name(shortName);
  if (name.size() < kNameColumns) name.append(kNameColumns - name.size(), ' ');
  return name;
}

// "  1234, 987, " : the two sizes in their columns, each with its separator.
std::string SizeFields(std::uint64_t originalSize, std::uint64_t packedSize) {
  char text[64];
  std::snprintf(text, sizeof text, "%9llu, %7llu, ", static_cast<unsigned long long>(originalSize),
                static_cast<unsigned long long>(packedSize));
  return text;
}

// ", 02-15-88, 09:30:12": the stamp's fields as a DOS lister writes them.
std::string StampFields(std::int64_t dosStamp) {
  const auto date = static_cast<unsigned>(dosStamp >> 16 & 0xFFFF);
  const auto time = static_cast<unsigned>(dosStamp & 0xFFFF);
  char text[64];
  std::snprintf(text, sizeof text, ", %02u-%02u-%02u, %02u:%02u:%02u", date >> 5 & 0x0F,
                date & 0x1F, (1980 + (date >> 9)) % 100, time >> 11, time >> 5 & 0x3F,
                (time & 0x1F) * 2);
  return text;
}

}  // namespace

std::optional<LineParts> SplitLine(std::string_view line, std::string_view shortName,
                                   std::uint64_t originalSize, std::uint64_t packedSize,
                                   std::int64_t dosStamp, std::string_view middle) {
  const std::string name = NameField(shortName);
  const std::string sizes = SizeFields(originalSize, packedSize);
  const std::string stamp = StampFields(dosStamp);
  if (!line.starts_with(name) || !line.ends_with(stamp)) return std::nullopt;
  std::string_view rest = line.substr(name.size(), line.size() - name.size() - stamp.size());
  const std::size_t at = middle.empty() ? rest.find(sizes) : middle.size();
  if (at == std::string_view::npos || at == 0 || rest.substr(at, sizes.size()) != sizes) {
    return std::nullopt;
  }
  if (!middle.empty() && !rest.starts_with(middle)) return std::nullopt;
  LineParts parts{std::string(rest.substr(0, at)), std::string(rest.substr(at + sizes.size()))};
  // The rebuilt line must be this one: a name that itself holds the sizes
  // would otherwise be cut in the wrong place.
  if (RebuiltLine(shortName, originalSize, packedSize, dosStamp, parts) != line)
    return std::nullopt;
  return parts;
}

std::string SavedPercent(std::uint64_t originalSize, std::uint64_t packedSize) {
  if (originalSize == 0 || originalSize > (1ULL << 40) || packedSize > (1ULL << 40)) return "";
  const auto size = static_cast<long long>(originalSize);
  const long long saved = static_cast<long long>(originalSize) - static_cast<long long>(packedSize);
  // Rounded half away from zero, as printf's "%.0f" of the ratio would not
  // be for halves: integers only.
  const long long twice = 200 * saved;
  const long long percent =
      twice >= 0 ? (twice + size) / (2 * size) : -((-twice + size) / (2 * size));
  char text[32];
  std::snprintf(text, sizeof text, "%4lld", percent);
  return text;
}

std::string RebuiltLine(std::string_view shortName, std::uint64_t originalSize,
                        std::uint64_t packedSize, std::int64_t dosStamp, const LineParts& parts) {
  return NameField(shortName) + parts.middle + SizeFields(originalSize, packedSize) + parts.gap +
         StampFields(dosStamp);
}

}  // namespace mirnovet
