// ZOO's LZW. Unlike compress, its codes follow one another without gaps;
// the width grows as soon as the next free code needs another bit.
#include "platform/decoders/zoo_lzw.h"

#include <cstdint>
#include <vector>

namespace mirnovet {
namespace {

constexpr unsigned kClear = 256;
constexpr unsigned kEnd = 257;
constexpr unsigned kFirstFree = 258;
constexpr unsigned kMinWidth = 9;
constexpr unsigned kMaxWidth = 13;
constexpr unsigned kTableSize = 1u << kMaxWidth;
constexpr unsigned kNoCode = kTableSize;

// Codes read low bit first, one after another.
class LsbCodes {
 public:
  explicit LsbCodes(PackedByteReader& in) : in_(in) {}

  // The next code, or -1 where the packed bytes end first.
  int Next(unsigned width) {
    while (held_ < width) {
      const int byte = in_.Next();
      if (byte < 0) return -1;
      bits_ |= static_cast<std::uint32_t>(byte) << held_;
      held_ += 8;
    }
    const unsigned code = bits_ & ((1u << width) - 1);
    bits_ >>= width;
    held_ -= width;
    return static_cast<int>(code);
  }

 private:
  PackedByteReader& in_;
  std::uint32_t bits_ = 0;
  unsigned held_ = 0;
};

struct Table {
  std::vector<std::uint16_t> prefix = std::vector<std::uint16_t>(kTableSize);
  std::vector<std::uint8_t> suffix = std::vector<std::uint8_t>(kTableSize);
  std::vector<std::uint8_t> stack = std::vector<std::uint8_t>(kTableSize + 1);
  unsigned freeCode = kFirstFree;
  unsigned width = kMinWidth;

  void Clear() {
    freeCode = kFirstFree;
    width = kMinWidth;
  }

  void Add(unsigned prefixCode, std::uint8_t byte) {
    if (freeCode == kTableSize) return;
    prefix[freeCode] = static_cast<std::uint16_t>(prefixCode);
    suffix[freeCode] = byte;
    if (++freeCode >= (1u << width) && width < kMaxWidth) ++width;
  }
};

}  // namespace

DecodeStatus DecodeZooLzw(PackedByteReader& in, MemberOutput& out) {
  Table table;
  LsbCodes codes(in);
  unsigned oldCode = kNoCode;  // none since the start or the last clear
  std::uint8_t finChar = 0;
  while (!out.Halted()) {
    const int read = codes.Next(table.width);
    if (read < 0) return DecodeStatus::kDataEndsEarly;
    const unsigned code = static_cast<unsigned>(read);
    if (code == kEnd) return DecodeStatus::kOk;
    if (code == kClear) {
      table.Clear();
      oldCode = kNoCode;
      continue;
    }
    if (oldCode == kNoCode) {
      if (code > 255) return DecodeStatus::kCorruptData;
      finChar = static_cast<std::uint8_t>(code);
      out.Put(finChar);
      oldCode = code;
      continue;
    }
    if (code > table.freeCode) return DecodeStatus::kCorruptData;
    unsigned current = code;
    std::size_t depth = 0;
    // The code being made: the previous string and its first byte.
    if (current == table.freeCode) {
      table.stack[depth++] = finChar;
      current = oldCode;
    }
    while (current > 255) {
      if (depth == kTableSize) return DecodeStatus::kCorruptData;
      table.stack[depth++] = table.suffix[current];
      current = table.prefix[current];
    }
    finChar = static_cast<std::uint8_t>(current);
    table.stack[depth++] = finChar;
    while (depth > 0) out.Put(table.stack[--depth]);
    table.Add(oldCode, finChar);
    oldCode = code;
  }
  return DecodeStatus::kOk;
}

}  // namespace mirnovet
