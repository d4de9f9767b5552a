// Codes of up to 10 bits are found in one look-up; longer ones by walking
// the code lengths a bit at a time, as in a canonical decoder.
#include "platform/decoders/deflate_huffman.h"

namespace mirnovet {
namespace {

// Turns code lengths into tables and reads symbols back through them. Build sorts the symbols by
// length and then by value, and Decode leans on that order for codes too long for the fast table.
// Codes are numbered from their first bit down but arrive low bit first, so they are reversed
// before they index that table. Decode may only follow a Build that returned true.
unsigned Reversed(unsigned code, int length) {
  unsigned reversed = 0;
  for (int i = 0; i < length; ++i, code >>= 1) reversed = (reversed << 1) | (code & 1);
  return reversed;
}

}  // namespace

bool PrefixCode::Build(const std::uint8_t* lengths, unsigned symbols) {
  count_.fill(0);
  fast_.fill(0);
  for (unsigned s = 0; s < symbols; ++s) {
    if (lengths[s] > kMaxLength) return false;
    ++count_[lengths[s]];
  }
  int left = 1;
  for (int length = 1; length <= kMaxLength; ++length) {
    // Lengths 1, 1, 1 give 2 - 3 = -1 and are refused; a set that leaves codes unused passes.
    left = (left << 1) - count_[length];
    if (left < 0) return false;
  }
  std::array<std::uint16_t, kMaxLength + 2> offset{};
  std::array<unsigned, kMaxLength + 1> next{};
  unsigned code = 0;
  for (int length = 1; length <= kMaxLength; ++length) {
    offset[length + 1] = static_cast<std::uint16_t>(offset[length] + count_[length]);
    // Lengths 1, 2, 2 give the codes 0, 10 and 11.
    code = (code + (length > 1 ? count_[length - 1] : 0)) << 1;
    next[length] = code;
  }
  for (unsigned s = 0; s < symbols; ++s) {
    const int length = lengths[s];
    if (length == 0) continue;
    symbol_[offset[length]++] = static_cast<std::uint16_t>(s);
    const unsigned reversed = Reversed(next[length]++, length);
    if (length > kFastBits) continue;
    // The index bits above a short code may hold anything, so a 3-bit code fills 128 of the 1024
    // entries.
    for (unsigned fill = reversed; fill < fast_.size(); fill += 1u << length) {
      fast_[fill] = static_cast<std::uint16_t>(s | (length << 9));
    }
  }
  return true;
}

int PrefixCode::Decode(LsbBits& bits, CodeBits sense) const {
  if (bits.Held() < kMaxLength) bits.Refill();
  const std::uint64_t held = sense == CodeBits::kInverted ? ~bits.Peek() : bits.Peek();
  const unsigned entry = fast_[held & ((1u << kFastBits) - 1)];
  if (entry != 0) {
    bits.Drop(static_cast<int>(entry >> 9));
    return static_cast<int>(entry & 0x1FF);
  }
  int first = 0;
  int index = 0;
  int value = 0;
  for (int length = 1; length <= kMaxLength; ++length) {
    value |= static_cast<int>((held >> (length - 1)) & 1);
    const int count = count_[length];
    // Here first is the lowest code of this length and index the place of its symbol in symbol_.
    if (value - count < first) {
      bits.Drop(length);
      return symbol_[index + (value - first)];
    }
    index += count;
    first = (first + count) << 1;
    value <<= 1;
  }
  return -1;
}

}  // namespace mirnovet
