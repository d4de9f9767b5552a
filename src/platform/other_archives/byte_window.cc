// The window over an archive's bytes.
#include "platform/other_archives/byte_window.h"

#include <algorithm>

namespace mirnovet {

const std::uint8_t* ByteWindow::Fetch(std::uint64_t offset, std::size_t length) {
  if (!Holds(offset, length)) return nullptr;
  if (offset >= start_ && offset - start_ <= length_ && length_ - (offset - start_) >= length) {
    lastOffset_ = offset;
    return window_.get() + (offset - start_);
  }
  // An archive no larger than the window is read whole at the first fetch,
  // wherever its reader begins (a ZIP at its end), and is one read.
  if (!wholeTried_ && size_ <= kWindowSize) {
    wholeTried_ = true;
    if (FetchWhole()) {
      lastOffset_ = offset;
      return window_.get() + offset;
    }
  }
  const bool far = offset > lastOffset_ + kFarApart || offset < lastOffset_;
  lastOffset_ = offset;
  if (!far && length <= kWindowSize) {
    const auto wanted =
        static_cast<std::size_t>(std::min<std::uint64_t>(size_ - offset, kWindowSize));
    if (capacity_ < wanted) {
      capacity_ = wanted;
      window_ = std::make_unique_for_overwrite<std::uint8_t[]>(capacity_);
    }
    length_ = 0;
    if (source_.ReadAt(offset, {window_.get(), wanted})) {
      start_ = offset;
      length_ = wanted;
      return window_.get();
    }
  }
  // Far from the last header, too long for the window, or a window that
  // could not be read: exactly the bytes asked for, so that a read error is
  // reported at the header it hides.
  single_.resize(length);
  if (!source_.ReadAt(offset, single_)) return nullptr;
  return single_.data();
}

bool ByteWindow::FetchWhole() {
  const auto wanted = static_cast<std::size_t>(size_);
  if (capacity_ < wanted) {
    capacity_ = wanted;
    window_ = std::make_unique_for_overwrite<std::uint8_t[]>(capacity_);
  }
  length_ = 0;
  if (wanted == 0 || !source_.ReadAt(0, {window_.get(), wanted})) return false;
  start_ = 0;
  length_ = wanted;
  return true;
}

}  // namespace mirnovet
