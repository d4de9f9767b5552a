// A listing's names in one block of text, ordered once and searched by halves.
#include "platform/files/listed_names.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace mirnovet {

bool ListedNames::Add(std::string_view name) {
  if (name.find('\0') != std::string_view::npos) return false;
  // Offsets are 32 bits; a listing past that many bytes of names is left
  // incomplete, and a name it misses is only looked up the slow way.
  if (text_.size() + name.size() + 1 > std::numeric_limits<std::uint32_t>::max()) return false;
  starts_.push_back(static_cast<std::uint32_t>(text_.size()));
  text_.append(name);
  text_.push_back('\0');
  return true;
}

// The names are compared where they lie, up to their NULs, rather than as
// views: a view would first measure the name, on every step of the sort and
// of every search. No name holds a NUL, so the order is the views' order.
void ListedNames::Seal(const std::function<bool(std::size_t)>& keep) {
  if (keep) {
    std::size_t kept = 0;
    for (std::size_t index = 0; index < starts_.size(); ++index) {
      if (keep(index)) starts_[kept++] = starts_[index];
    }
    starts_.resize(kept);
  }
  const char* text = text_.data();
  std::sort(starts_.begin(), starts_.end(), [text](std::uint32_t a, std::uint32_t b) {
    return std::strcmp(text + a, text + b) < 0;
  });
  // The text is left as it grew: a copy to shrink it would hold a large
  // directory's names twice for a moment.
  starts_.shrink_to_fit();
}

bool ListedNames::Contains(std::string_view name) const {
  if (name.find('\0') != std::string_view::npos) return false;  // never added
  const char* text = text_.data();
  const auto holds = [&](std::size_t index) {
    return index < starts_.size() &&
           std::strncmp(text + starts_[index], name.data(), name.size()) == 0 &&
           text[starts_[index] + name.size()] == '\0';
  };
  // A run asks of its archives in the order of their names, most often
  // the very next one after the last it found.
  if (holds(lastFound_ + 1)) {
    ++lastFound_;
    return true;
  }
  // A listed name that matches the key's first bytes is not less than it:
  // it is the key itself, or longer.
  const auto found = std::lower_bound(
      starts_.begin(), starts_.end(), name, [text](std::uint32_t start, std::string_view key) {
        return std::strncmp(text + start, key.data(), key.size()) < 0;
      });
  if (found == starts_.end() || !holds(static_cast<std::size_t>(found - starts_.begin()))) {
    return false;
  }
  lastFound_ = static_cast<std::size_t>(found - starts_.begin());
  return true;
}

void ListedNames::Clear() {
  text_.clear();
  text_.shrink_to_fit();
  starts_.clear();
  starts_.shrink_to_fit();
}

}  // namespace mirnovet
