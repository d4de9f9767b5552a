// The fixed 12-bit LZW of ARC's methods 5 to 7. A code is a table slot; a
// new string's slot is its hash, or when that is taken, the first free slot
// from 101 past the end of the taken slot's chain of collisions.
#include "platform/decoders/arc_old_lzw.h"

#include <cstdint>
#include <vector>

#include "platform/decoders/run_length_90.h"

namespace mirnovet {
namespace {

constexpr unsigned kTableSize = 4096;
constexpr std::uint16_t kNoPrefix = 0xFFFF;

using HashFunction = unsigned (*)(unsigned prefix, unsigned byte);

// The middle twelve bits of the square.
unsigned OldHash(unsigned prefix, unsigned byte) {
  const std::uint32_t value = ((prefix + byte) | 0x0800) & 0xFFFF;
  return ((value * value) >> 6) & 0x0FFF;
}

unsigned NewHash(unsigned prefix, unsigned byte) {
  return (((prefix + byte) & 0xFFFF) * 15073u) & 0x0FFF;
}

struct Slot {
  std::uint16_t prefix = 0;
  std::uint16_t next = 0;  // the next slot in this slot's chain of collisions, 0 for none
  std::uint8_t byte = 0;
  bool used = false;
};

class HashedTable {
 public:
  explicit HashedTable(HashFunction hash) : hash_(hash) {
    for (unsigned byte = 0; byte < 256; ++byte) Add(kNoPrefix, byte);
  }

  const Slot& operator[](unsigned code) const { return slots_[code]; }

  // Adds (prefix, byte) unless the table is full.
  void Add(unsigned prefix, unsigned byte) {
    if (used_ == kTableSize) return;
    Slot& slot = slots_[FreeSlot(prefix, byte)];
    slot = {.prefix = static_cast<std::uint16_t>(prefix),
            .next = 0,
            .byte = static_cast<std::uint8_t>(byte),
            .used = true};
    ++used_;
  }

 private:
  unsigned FreeSlot(unsigned prefix, unsigned byte) {
    unsigned at = hash_(prefix, byte);
    if (!slots_[at].used) return at;
    while (slots_[at].next != 0) at = slots_[at].next;
    unsigned free = (at + 101) & 0x0FFF;
    while (slots_[free].used) free = (free + 1) % kTableSize;
    slots_[at].next = static_cast<std::uint16_t>(free);
    return free;
  }

  HashFunction hash_;
  std::vector<Slot> slots_ = std::vector<Slot>(kTableSize);
  unsigned used_ = 0;
};

// Two 12-bit codes in three bytes, high nibbles first.
class TwelveBitCodes {
 public:
  explicit TwelveBitCodes(PackedByteReader& in) : in_(in) {}

  // The next code, or -1 at the end.
  int Next() {
    secondOfPair_ = !secondOfPair_;
    if (secondOfPair_) {
      const int high = in_.Next();
      if (high < 0) return -1;
      const int low = in_.Next();
      if (low < 0) return -1;
      held_ = low & 0x0F;
      return (high << 4) | (low >> 4);
    }
    const int low = in_.Next();
    if (low < 0) return -1;
    return (held_ << 8) | low;
  }

 private:
  PackedByteReader& in_;
  int held_ = 0;
  bool secondOfPair_ = false;
};

template <class Out>
DecodeStatus DecodeHashedLzw(PackedByteReader& in, Out& out, HashFunction hash) {
  HashedTable table(hash);
  TwelveBitCodes codes(in);
  std::vector<std::uint8_t> stack(kTableSize + 1);
  int code = codes.Next();
  if (code < 0) return DecodeStatus::kOk;
  if (!table[code].used || table[code].prefix != kNoPrefix) return DecodeStatus::kCorruptData;
  unsigned oldCode = static_cast<unsigned>(code);
  std::uint8_t finChar = table[oldCode].byte;
  out.Put(finChar);
  while (!out.Halted() && (code = codes.Next()) >= 0) {
    unsigned current = static_cast<unsigned>(code);
    std::size_t depth = 0;
    // A slot not filled yet is the string being made: the previous string
    // and its own first byte.
    if (!table[current].used) {
      stack[depth++] = finChar;
      current = oldCode;
    }
    while (table[current].prefix != kNoPrefix) {
      if (depth == kTableSize || !table[current].used) return DecodeStatus::kCorruptData;
      stack[depth++] = table[current].byte;
      current = table[current].prefix;
    }
    finChar = table[current].byte;
    stack[depth++] = finChar;
    while (depth > 0) out.Put(stack[--depth]);
    table.Add(oldCode, finChar);
    oldCode = static_cast<unsigned>(code);
  }
  return DecodeStatus::kOk;
}

}  // namespace

DecodeStatus DecodeArcOldCrunched(PackedByteReader& in, MemberOutput& out) {
  return DecodeHashedLzw(in, out, OldHash);
}

DecodeStatus DecodeArcOldCrunchedRuns(PackedByteReader& in, MemberOutput& out) {
  RunLength90 runs(out);
  return DecodeHashedLzw(in, runs, OldHash);
}

DecodeStatus DecodeArcNewHashCrunched(PackedByteReader& in, MemberOutput& out) {
  RunLength90 runs(out);
  return DecodeHashedLzw(in, runs, NewHash);
}

}  // namespace mirnovet
