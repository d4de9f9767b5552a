// Catalogue lines kept aside while an archive too long to hold in memory is
// gathered, in a file of the temporary directory that has no name: it is
// never seen by others, and goes with the program however that ends.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

namespace mirnovet {

class LineSpill {
 public:
  LineSpill() = default;
  LineSpill(const LineSpill&) = delete;
  LineSpill& operator=(const LineSpill&) = delete;
  ~LineSpill();

  // Adds `text` after what is kept; the file is made at the first call, in
  // $TMPDIR or else /tmp. 0, or the error code (what was kept stays).
  int Append(std::string_view text);
  std::uint64_t size() const { return size_; }
  // Hands what is kept to `take` in order, a block at a time; 0, or the
  // error code of the read that failed.
  int ReadBack(const std::function<void(std::string_view)>& take) const;
  // Drops what is kept.
  void Clear();

 private:
  int Make();

  int descriptor_ = -1;
  std::uint64_t size_ = 0;
};

}  // namespace mirnovet
