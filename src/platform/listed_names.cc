// A listing's names in one block of text, ordered once and searched by halves.
#include "platform/listed_names.h"

#include <algorithm>
#include <limits>

namespace mirnovet {

void ListedNames::Add(std::string_view name) {
  if (name.find('\0') != std::string_view::npos) return;
  // Offsets are 32 bits; a listing past that many bytes of names is left
  // incomplete, and a name it misses is only looked up the slow way.
  if (text_.size() + name.size() + 1 > std::numeric_limits<std::uint32_t>::max()) return;
  starts_.push_back(static_cast<std::uint32_t>(text_.size()));
  text_.append(name);
  text_.push_back('\0');
}

void ListedNames::Seal() {
  std::sort(starts_.begin(), starts_.end(),
            [this](std::uint32_t a, std::uint32_t b) { return At(a) < At(b); });
  text_.shrink_to_fit();
  starts_.shrink_to_fit();
}

bool ListedNames::Contains(std::string_view name) const {
  const auto found = std::lower_bound(
      starts_.begin(), starts_.end(), name,
      [this](std::uint32_t start, std::string_view key) { return At(start) < key; });
  return found != starts_.end() && At(*found) == name;
}

void ListedNames::Clear() {
  text_.clear();
  text_.shrink_to_fit();
  starts_.clear();
  starts_.shrink_to_fit();
}

}  // namespace mirnovet
