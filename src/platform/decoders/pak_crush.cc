// Crushing's table holds 8192 strings: the 256 bytes, the end code 256 and
// up to 7935 more, each a known string plus one byte. Each string has a
// usage count: set to 4 for a string read and all its prefixes, 2 for a
// string just made. Once the table is full, a string made takes the place
// of the least used one found by a round of the table that lowers every
// count it passes, stopping at the first to reach 0.
//
// A code is read in one of two ways. While fewer than 375 of the last 500
// codes were strings, a flag bit comes first: 0 before an 8-bit byte, 1
// before a string code of `width` bits counted from 256. Otherwise bytes and
// strings share codes of `width` bits, a byte stored with its bits inverted.
// The width grows by one as the count of strings made passes 2^width (less
// 256 where bytes share the codes).
#include "platform/decoders/pak_crush.h"

#include <array>
#include <cstdint>
#include <vector>

#include "platform/decoders/lsb_bit_reader.h"
#include "platform/decoders/run_length_90.h"

namespace mirnovet {
namespace {

constexpr unsigned kEnd = 256;
constexpr unsigned kFirstString = 257;
constexpr unsigned kTableSize = 8192;
constexpr int kNoParent = -1;
constexpr int kReadUsage = 4;
constexpr int kMadeUsage = 2;
constexpr unsigned kRecentCodes = 500;
constexpr unsigned kManyStrings = 375;  // of the recent codes: bytes lose their flag

enum class CodeForm : std::uint8_t { kFlagged, kShared };

class CrushTable {
 public:
  CrushTable() {
    for (unsigned byte = 0; byte < 256; ++byte) byte_[byte] = static_cast<std::uint8_t>(byte);
  }

  // False when `code` names no string: past those made, or the first code
  // not a byte.
  bool Known(unsigned code) const {
    return previous_ == kNoParent ? code < 256 : code <= count_ && code < kTableSize;
  }

  // Marks the string `code` is about to name, and its prefixes, as read;
  // false when its chain of prefixes loops.
  bool MarkRead(unsigned code) {
    // The code being made is the previous string and one byte.
    int at = code == count_ ? previous_ : static_cast<int>(code);
    for (unsigned depth = 0; at != kNoParent; ++depth, at = parent_[at]) {
      if (depth == kTableSize) return false;
      usage_[at] = kReadUsage;
    }
    return true;
  }

  // Makes the previous string plus the first byte of `code`'s string, in a
  // new place or in that of the least used string; false on a looping chain.
  bool Make(unsigned code) {
    if (previous_ == kNoParent) {
      previous_ = static_cast<int>(code);
      return true;
    }
    unsigned place = count_;
    if (count_ < kTableSize) {
      ++count_;
    } else {
      place = LeastUsed();
    }
    // The first byte is found after the new parent is set: the code being
    // made begins as the previous string does, and a string that runs
    // through the place replaced reads its new contents.
    parent_[place] = previous_;
    const int first = FirstByte(code);
    if (first < 0) return false;
    byte_[place] = static_cast<std::uint8_t>(first);
    usage_[place] = kMadeUsage;
    previous_ = static_cast<int>(code);
    return true;
  }

  // Writes the string `code` names, last byte first, into `stack`; its
  // length, or 0 when its chain loops.
  unsigned Reversed(unsigned code, std::vector<std::uint8_t>& stack) const {
    unsigned depth = 0;
    for (int at = static_cast<int>(code); at != kNoParent; at = parent_[at]) {
      if (depth == kTableSize) return 0;
      stack[depth++] = byte_[at];
    }
    return depth;
  }

  unsigned Count() const { return count_; }

 private:
  int FirstByte(unsigned code) const {
    int at = static_cast<int>(code);
    for (unsigned depth = 0; parent_[at] != kNoParent; ++depth, at = parent_[at]) {
      if (depth == kTableSize) return -1;
    }
    return byte_[at];
  }

  unsigned LeastUsed() {
    unsigned least = round_;
    std::int64_t leastUsage = INT64_MAX;
    unsigned at = round_;
    do {
      at = at + 1 == kTableSize ? kFirstString : at + 1;
      if (usage_[at] < leastUsage) {
        least = at;
        leastUsage = usage_[at];
      }
    } while (--usage_[at] != 0 && at != round_);
    round_ = at;
    return least;
  }

  std::vector<int> parent_ = std::vector<int>(kTableSize, kNoParent);
  std::vector<std::uint8_t> byte_ = std::vector<std::uint8_t>(kTableSize);
  // Lowered at most once a code: 64 bits outlast any member.
  std::vector<std::int64_t> usage_ = std::vector<std::int64_t>(kTableSize);
  unsigned count_ = kFirstString;
  unsigned round_ = kFirstString;
  int previous_ = kNoParent;
};

// How codes are read: the form and width, following how many of the recent
// codes were strings.
class CodeShape {
 public:
  unsigned Read(LsbBitReader& bits) const {
    if (form_ == CodeForm::kFlagged) {
      return bits.TakeBit() != 0 ? bits.Take(width_) + 256 : bits.Take(8);
    }
    const unsigned code = bits.Take(width_);
    return code < 256 ? code ^ 0xFF : code;
  }

  // Notes the kind of the code just read; may change the form.
  void Note(unsigned code) {
    if (recent_[at_]) --strings_;
    recent_[at_] = code >= 256;
    if (recent_[at_]) ++strings_;
    at_ = (at_ + 1) % kRecentCodes;
    const CodeForm form = strings_ < kManyStrings ? CodeForm::kFlagged : CodeForm::kShared;
    if (form != form_) {
      form_ = form;
      SetBump();
    }
  }

  // Widens the codes once the table holds `count` strings past their point.
  void Grow(unsigned count) {
    if (count - kFirstString < bump_) return;
    ++width_;
    SetBump();
  }

 private:
  void SetBump() { bump_ = (1u << width_) - (form_ == CodeForm::kShared ? 256 : 0); }

  CodeForm form_ = CodeForm::kFlagged;
  unsigned width_ = 1;
  unsigned bump_ = 2;
  std::array<bool, kRecentCodes> recent_{};
  unsigned strings_ = 0;
  unsigned at_ = 0;
};

}  // namespace

DecodeStatus DecodePakCrushed(PackedByteReader& in, MemberOutput& out) {
  LsbBitReader bits(in);
  CrushTable table;
  CodeShape shape;
  RunLength90 runs(out);
  std::vector<std::uint8_t> stack(kTableSize);
  while (!runs.Halted()) {
    const unsigned code = shape.Read(bits);
    // Without its end code the stream ends with its bytes.
    if (bits.Overrun() || code == kEnd) return DecodeStatus::kOk;
    if (!table.Known(code) || !table.MarkRead(code)) return DecodeStatus::kCorruptData;
    shape.Note(code);
    if (!table.Make(code)) return DecodeStatus::kCorruptData;
    const unsigned length = table.Reversed(code, stack);
    if (length == 0) return DecodeStatus::kCorruptData;
    for (unsigned i = length; i > 0; --i) runs.Put(stack[i - 1]);
    shape.Grow(table.Count());
  }
  return DecodeStatus::kOk;
}

}  // namespace mirnovet
