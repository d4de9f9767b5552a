// The names one directory listing found, held compactly for exact
// look-ups: a run over a directory of 100,000 archives asks about every
// one of them once, and must not hold a second copy of the listing for it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace mirnovet {

class ListedNames {
 public:
  // Adds a name; a name that holds a NUL cannot be a file's and is left
  // out (false). Contains answers only after Seal.
  bool Add(std::string_view name);
  // Orders the names for Contains, keeping only those whose place in the
  // order added `keep` accepts (all, when it is empty); the text of the
  // others stays in Added.
  void Seal(const std::function<bool(std::size_t)>& keep = {});
  // Asked from one thread at a time only: it remembers where it last found
  // a name.
  bool Contains(std::string_view name) const;
  void Clear();
  std::size_t size() const { return starts_.size(); }
  // The `index`th name in the order of Seal, NUL-ended; index < size().
  const char* At(std::size_t index) const { return text_.data() + starts_[index]; }
  // Every name added, kept or not, in the order added, each NUL-ended.
  std::string_view Added() const { return text_; }

 private:
  std::string text_;  // every name followed by a NUL
  std::vector<std::uint32_t> starts_;
  mutable std::size_t lastFound_ = static_cast<std::size_t>(-1);
};

}  // namespace mirnovet
