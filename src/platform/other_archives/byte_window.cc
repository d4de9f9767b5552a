// The window over an archive's bytes.
#include "platform/other_archives/byte_window.h"

#include <algorithm>

namespace mirnovet {

const std::uint8_t* ByteWindow::Fetch(std::uint64_t offset, std::size_t length) {
  if (!Holds(offset, length)) return nullptr;
  if (offset >= start_ && offset - start_ <= length_ && length_ - (offset - start_) >= length) {
    lastOffset_ = offset;
    return bytes_ + (offset - start_);
  }
  // An archive no larger than the window is read whole at the first fetch,
  // wherever its reader begins (a ZIP at its end), and is one read.
  if (!wholeTried_ && size_ <= kWindowSize) {
    wholeTried_ = true;
    if (FetchWhole()) {
      lastOffset_ = offset;
      return bytes_ + offset;
    }
  }
  const bool far = offset > lastOffset_ + kFarApart || offset < lastOffset_;
  lastOffset_ = offset;
  if (!far && length <= kWindowSize) {
    const auto wanted =
        static_cast<std::size_t>(std::min<std::uint64_t>(size_ - offset, kWindowSize));
    if (Fill(offset, wanted)) return bytes_;
  }
  // Far from the last header, too long for the window, or a window that
  // could not be read: exactly the bytes asked for, so that a read error is
  // reported at the header it hides.
  single_.resize(length);
  if (!source_.ReadAt(offset, single_)) return nullptr;
  return single_.data();
}

bool ByteWindow::FetchWhole() {
  return size_ != 0 && Fill(0, static_cast<std::size_t>(size_));
}

bool ByteWindow::Fill(std::uint64_t offset, std::size_t wanted) {
  length_ = 0;
  // Bytes the source holds already are looked at where they lie.
  if (const std::span<const std::uint8_t> held = source_.HeldAt(offset, wanted); !held.empty()) {
    bytes_ = held.data();
  } else {
    if (capacity_ < wanted) {
      capacity_ = wanted;
      window_ = std::make_unique_for_overwrite<std::uint8_t[]>(capacity_);
    }
    if (!source_.ReadAt(offset, {window_.get(), wanted})) return false;
    bytes_ = window_.get();
  }
  start_ = offset;
  length_ = wanted;
  return true;
}

}  // namespace mirnovet
