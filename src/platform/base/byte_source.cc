// Reading from memory.
#include "platform/base/byte_source.h"

#include <algorithm>
#include <cstddef>

namespace mirnovet {

bool MemoryByteSource::ReadAt(std::uint64_t offset, std::span<std::uint8_t> buffer) {
  // Subtracting from the size, rather than adding to the offset, cannot wrap around. An empty read
  // at the very end succeeds.
  if (offset > bytes_.size() || buffer.size() > bytes_.size() - offset) return false;
  std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(offset), buffer.size(), buffer.begin());
  return true;
}

}  // namespace mirnovet
