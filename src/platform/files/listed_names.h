// The names one directory listing found, held compactly for exact
// look-ups: a run over a directory of 100,000 archives asks about every
// one of them once, and must not hold a second copy of the listing for it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace mirnovet {

class ListedNames {
 public:
  // Adds a name; a name that holds a NUL cannot be a file's and is left
  // out. Contains answers only after Seal.
  void Add(std::string_view name);
  // Orders the names for Contains.
  void Seal();
  bool Contains(std::string_view name) const;
  void Clear();
  std::size_t size() const { return starts_.size(); }
  // The `index`th name in the order of Seal, NUL-ended; index < size().
  const char* At(std::size_t index) const { return text_.data() + starts_[index]; }

 private:
  std::string text_;  // every name followed by a NUL
  std::vector<std::uint32_t> starts_;
};

}  // namespace mirnovet
