// Canonical Huffman codes: shorter codes first, within a length the lower
// symbol first. A table of the first ten bits finds most symbols at once;
// longer codes are walked a bit at a time.
#include "platform/decoders/arj_huffman_code.h"

namespace mirnovet {

bool ArjHuffmanCode::Build(std::span<const std::uint8_t> lengths) {
  single_ = -1;
  counts_.fill(0);
  for (std::uint8_t length : lengths) {
    if (length > kMaxLength) return false;
    ++counts_[length];
  }
  std::uint32_t space = 0;
  for (unsigned length = 1; length <= kMaxLength; ++length) {
    space += std::uint32_t{counts_[length]} << (kMaxLength - length);
  }
  if (space != 1u << kMaxLength) return false;
  std::array<std::uint16_t, kMaxLength + 2> offsets{};
  for (unsigned length = 1; length <= kMaxLength; ++length) {
    offsets[length + 1] = static_cast<std::uint16_t>(offsets[length] + counts_[length]);
  }
  symbols_.assign(offsets[kMaxLength + 1], 0);
  for (unsigned symbol = 0; symbol < lengths.size(); ++symbol) {
    if (lengths[symbol] != 0)
      symbols_[offsets[lengths[symbol]]++] = static_cast<std::uint16_t>(symbol);
  }
  fast_.fill({});
  unsigned code = 0;
  std::size_t index = 0;
  for (unsigned length = 1; length <= kFastBits; ++length) {
    for (unsigned i = 0; i < counts_[length]; ++i, ++code, ++index) {
      const unsigned first = code << (kFastBits - length);
      const unsigned end = (code + 1) << (kFastBits - length);
      for (unsigned entry = first; entry < end; ++entry) {
        fast_[entry] = {symbols_[index], static_cast<std::uint8_t>(length)};
      }
    }
    code <<= 1;
  }
  return true;
}

void ArjHuffmanCode::BuildSingle(unsigned symbol) {
  single_ = static_cast<int>(symbol);
}

unsigned ArjHuffmanCode::Decode(MsbBitReader& bits) const {
  if (single_ >= 0) return static_cast<unsigned>(single_);
  const unsigned peeked = bits.Peek(kMaxLength);
  const FastEntry& entry = fast_[peeked >> (kMaxLength - kFastBits)];
  if (entry.length != 0) {
    bits.Skip(entry.length);
    return entry.symbol;
  }
  // The canonical walk: at each length, the codes of that length are the
  // `count` values from `first`.
  unsigned code = 0;
  unsigned first = 0;
  unsigned index = 0;
  for (unsigned length = 1; length <= kMaxLength; ++length) {
    code |= (peeked >> (kMaxLength - length)) & 1u;
    const unsigned count = counts_[length];
    if (code - first < count) {
      bits.Skip(length);
      return symbols_[index + code - first];
    }
    index += count;
    first = (first + count) << 1;
    code <<= 1;
  }
  return 0;  // not reached: a built code is complete
}

}  // namespace mirnovet
