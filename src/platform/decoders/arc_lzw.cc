// ARC's crunched (8) and squashed (9) methods: compress's LZW, whose codes
// come in groups of `width` bytes (eight codes); a group is left unfinished
// where the width grows or the table is cleared.
#include "platform/decoders/arc_lzw.h"

#include <vector>

#include "platform/decoders/run_length_90.h"

namespace mirnovet {
namespace {

constexpr unsigned kClear = 256;
constexpr unsigned kFirstFree = 257;
constexpr unsigned kMinWidth = 9;
constexpr unsigned kMaxWidth = 13;
constexpr unsigned kTableSize = 1u << kMaxWidth;

// Codes read low bit first out of groups of `width` bytes.
class GroupedCodes {
 public:
  explicit GroupedCodes(PackedByteReader& in) : in_(in) {}

  // The next code, or -1 at the end of the packed bytes. `freshGroup`
  // drops what is left of the current group first.
  int Next(unsigned width, bool freshGroup) {
    if (freshGroup || bitAt_ + width > bitCount_) {
      if (!Refill(width)) return -1;
    }
    unsigned code = 0;
    for (unsigned i = 0; i < width; ++i, ++bitAt_) {
      code |= ((group_[bitAt_ >> 3] >> (bitAt_ & 7)) & 1u) << i;
    }
    return static_cast<int>(code);
  }

 private:
  bool Refill(unsigned width) {
    unsigned count = 0;
    for (int byte; count < width && (byte = in_.Next()) >= 0; ++count) {
      group_[count] = static_cast<std::uint8_t>(byte);
    }
    bitAt_ = 0;
    bitCount_ = count * 8;
    return width <= bitCount_;
  }

  PackedByteReader& in_;
  std::uint8_t group_[kMaxWidth] = {};
  unsigned bitAt_ = 0;
  unsigned bitCount_ = 0;
};

struct LzwTable {
  std::vector<std::uint16_t> prefix = std::vector<std::uint16_t>(kTableSize);
  std::vector<std::uint8_t> suffix = std::vector<std::uint8_t>(kTableSize);
  // A string is never longer than the table; a deeper walk means a damaged
  // stream whose chain of prefixes loops.
  std::vector<std::uint8_t> stack = std::vector<std::uint8_t>(kTableSize + 1);
};

template <class Out>
DecodeStatus DecodeCompressLzw(PackedByteReader& in, Out& out, unsigned maxWidth) {
  const unsigned tableEnd = 1u << maxWidth;
  LzwTable table;
  GroupedCodes codes(in);
  unsigned width = kMinWidth;
  unsigned maxCode = (1u << width) - 1;
  unsigned freeEntry = kFirstFree;
  bool freshGroup = false;
  const int first = codes.Next(width, freshGroup);
  if (first < 0) return DecodeStatus::kOk;
  if (first >= 256) return DecodeStatus::kCorruptData;
  unsigned oldCode = static_cast<unsigned>(first);
  std::uint8_t finChar = static_cast<std::uint8_t>(first);
  out.Put(finChar);
  while (!out.Halted()) {
    if (freeEntry > maxCode) {
      ++width;
      maxCode = width == maxWidth ? tableEnd : (1u << width) - 1;
      freshGroup = true;
    }
    int code = codes.Next(width, freshGroup);
    freshGroup = false;
    if (code < 0) break;
    if (static_cast<unsigned>(code) == kClear) {
      // The entry made from the next code lands on 256, never read: it is
      // how compress resumes after a clear.
      freeEntry = kFirstFree - 1;
      width = kMinWidth;
      maxCode = (1u << width) - 1;
      code = codes.Next(width, true);
      if (code < 0) break;
    }
    const unsigned inCode = static_cast<unsigned>(code);
    unsigned current = inCode;
    std::size_t depth = 0;
    if (current > freeEntry) return DecodeStatus::kCorruptData;
    if (current == freeEntry) {
      table.stack[depth++] = finChar;
      current = oldCode;
    }
    while (current >= 256) {
      if (depth == kTableSize) return DecodeStatus::kCorruptData;
      table.stack[depth++] = table.suffix[current];
      current = table.prefix[current];
    }
    finChar = static_cast<std::uint8_t>(current);
    table.stack[depth++] = finChar;
    while (depth > 0) out.Put(table.stack[--depth]);
    if (freeEntry < tableEnd) {
      table.prefix[freeEntry] = static_cast<std::uint16_t>(oldCode);
      table.suffix[freeEntry] = finChar;
      ++freeEntry;
    }
    oldCode = inCode;
  }
  return DecodeStatus::kOk;
}

}  // namespace

DecodeStatus DecodeArcCrunched(PackedByteReader& in, MemberOutput& out) {
  const int maxWidth = in.Next();
  if (maxWidth < 0) return DecodeStatus::kOk;
  if (maxWidth < static_cast<int>(kMinWidth) || maxWidth > static_cast<int>(kMaxWidth)) {
    return DecodeStatus::kCorruptData;
  }
  RunLength90 runs(out);
  return DecodeCompressLzw(in, runs, static_cast<unsigned>(maxWidth));
}

DecodeStatus DecodeArcSquashed(PackedByteReader& in, MemberOutput& out) {
  return DecodeCompressLzw(in, out, kMaxWidth);
}

}  // namespace mirnovet
