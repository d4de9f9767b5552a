// Chunked reading of a member's packed bytes.
#include "platform/decoders/packed_byte_reader.h"

#include <algorithm>
#include <span>

namespace mirnovet {

// Clips the member's packed range to what the source holds, then refills one buffer for Next. A
// null source counts as size 0, so Refill never reaches ReadAt through it.
PackedByteReader::PackedByteReader(const DecodeRequest& request)
    : source_(request.packed), offset_(request.packedOffset), left_(0), shorterThanStored_(false) {
  const std::uint64_t size = source_ != nullptr ? source_->Size() : 0;
  const std::uint64_t held = offset_ < size ? size - offset_ : 0;
  // With 100 bytes in the source, offset 90 and a packed size of 20, left_ is 10 and
  // shorterThanStored_ is true.
  left_ = std::min(held, request.packedSize);
  shorterThanStored_ = left_ < request.packedSize;
}

bool PackedByteReader::Refill() {
  if (left_ == 0) {
    cutShort_ = shorterThanStored_;
    return false;
  }
  const std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(left_, kChunk));
  if (!source_->ReadAt(offset_, std::span(buffer_.data(), count))) {
    left_ = 0;
    cutShort_ = true;
    return false;
  }
  offset_ += count;
  left_ -= count;
  at_ = 0;
  fill_ = count;
  return true;
}

}  // namespace mirnovet
