// The head of an archive, read once for the format's probes and its reader.
#include "platform/archives/head_cached_source.h"

#include <algorithm>

namespace mirnovet {

bool HeadCachedSource::ReadAt(std::uint64_t offset, std::span<std::uint8_t> buffer) {
  if (!tried_) {
    const auto length = static_cast<std::size_t>(std::min<std::uint64_t>(size_, kHeadSize));
    if (offset <= length && buffer.size() <= length - offset) {
      tried_ = true;
      head_ = std::make_unique_for_overwrite<std::uint8_t[]>(length);
      if (length != 0 && source_.ReadAt(0, {head_.get(), length})) headLength_ = length;
    }
  }
  if (headLength_ != 0 && InHead(offset, buffer.size())) {
    std::copy_n(head_.get() + offset, buffer.size(), buffer.data());
    return true;
  }
  return source_.ReadAt(offset, buffer);
}

}  // namespace mirnovet
