// Chunks are cut short where the source ends, so that a decoder decodes
// what an archive cut in the middle still holds before it reports the cut.
#include "platform/decoders/packed_input.h"

#include <algorithm>
#include <utility>

namespace mirnovet {

// Hands out a packed range in chunks from one reused buffer, and PackedByteReader walks those
// chunks by pointer. Read parks what it has not copied in pending_, which Next gives out before it
// fetches more.
PackedInput::PackedInput(ByteSource& source, std::uint64_t offset, std::uint64_t size)
    : source_(source), position_(offset), remaining_(size), buffer_(kChunkSize) {}

std::span<const std::uint8_t> PackedInput::Next() {
  if (!pending_.empty()) return std::exchange(pending_, {});
  if (remaining_ == 0 || failed_) return {};
  const std::uint64_t sourceSize = source_.Size();
  const std::uint64_t available = position_ < sourceSize ? sourceSize - position_ : 0;
  // With 100000 bytes remaining but 70000 available, the chunks are 65536 and 4464 bytes; the next
  // count is 0, which marks the input failed.
  const std::size_t count =
      static_cast<std::size_t>(std::min<std::uint64_t>({kChunkSize, remaining_, available}));
  const std::span<std::uint8_t> chunk(buffer_.data(), count);
  if (count == 0 || !source_.ReadAt(position_, chunk)) {
    failed_ = true;
    return {};
  }
  position_ += count;
  remaining_ -= count;
  return chunk;
}

std::size_t PackedInput::Read(std::span<std::uint8_t> buffer) {
  std::size_t copied = 0;
  while (copied < buffer.size()) {
    // Fetched only when pending_ is used up, because a new chunk overwrites the buffer it points
    // into.
    if (pending_.empty()) pending_ = Next();
    if (pending_.empty()) break;
    const std::size_t count = std::min(pending_.size(), buffer.size() - copied);
    std::copy_n(pending_.begin(), count, buffer.begin() + static_cast<std::ptrdiff_t>(copied));
    pending_ = pending_.subspan(count);
    copied += count;
  }
  return copied;
}

PackedByteReader::PackedByteReader(const DecodeRequest& request)
    : input_(request.packed != nullptr ? *request.packed : none_, request.packedOffset,
             request.packedSize) {}

bool PackedByteReader::Refill() {
  const std::span<const std::uint8_t> chunk = input_.Next();
  // An empty chunk leaves at_ equal to end_, so a later Next asks again and gets -1 again.
  at_ = chunk.data();
  end_ = at_ + chunk.size();
  return !chunk.empty();
}

}  // namespace mirnovet
