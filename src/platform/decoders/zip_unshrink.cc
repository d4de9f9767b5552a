// ZIP's method 1, shrinking: LZW with codes of 9 to 13 bits. Code 256
// escapes a command: 1 widens the codes by a bit, 2 frees every code that
// is no prefix of another (a partial clear). A new code takes the lowest
// free number above 256, so numbers are reused out of order. A freed code
// keeps its bytes until its number is taken again, as the maker's table
// did, so a code built on it before then still reads back.
#include <array>
#include <vector>

#include "platform/decoders/deflate_bits.h"
#include "platform/decoders/zip_methods.h"

namespace mirnovet {
namespace {

constexpr int kFirstWidth = 9;
constexpr int kLastWidth = 13;
constexpr unsigned kCodes = 1u << kLastWidth;
constexpr unsigned kEscape = 256;
constexpr unsigned kFirstFree = 257;
constexpr std::int16_t kUnused = -1;

class Unshrinker {
 public:
  Unshrinker(LsbBits& bits, MemberOutput& output)
      : bits_(bits),
        output_(output),
        parent_(kCodes, kUnused),
        last_(kCodes),
        free_(kCodes, true),
        stack_(kCodes) {
    for (unsigned code = 0; code < 256; ++code) {
      parent_[code] = static_cast<std::int16_t>(kEscape);  // a root: no prefix
      last_[code] = static_cast<std::uint8_t>(code);
      free_[code] = false;
    }
  }

  DecodeStatus Run(std::uint64_t size);

 private:
  bool InUse(unsigned code) const { return !free_[code]; }
  int FirstByte(unsigned code) const;
  bool Command();
  void PartialClear();
  void Add(unsigned prefix, std::uint8_t byte);
  bool Emit(unsigned code);

  LsbBits& bits_;
  MemberOutput& output_;
  std::vector<std::int16_t> parent_;  // kEscape for the 256 roots, kUnused: never defined
  std::vector<std::uint8_t> last_;    // a code's last byte
  std::vector<bool> free_;            // true for the escape and for codes free to take
  std::vector<std::uint8_t> stack_;   // a code's bytes
  int width_ = kFirstWidth;
  unsigned nextFree_ = kFirstFree;
  std::uint8_t firstOfEmitted_ = 0;
};

// False on a command that is none.
bool Unshrinker::Command() {
  const unsigned command = bits_.Take(width_);
  if (command == 1 && width_ < kLastWidth) {
    ++width_;
    return true;
  }
  if (command == 2) {
    PartialClear();
    return true;
  }
  return false;
}

void Unshrinker::PartialClear() {
  std::vector<bool> prefix(kCodes, false);
  for (unsigned code = kFirstFree; code < kCodes; ++code) {
    if (InUse(code)) prefix[static_cast<unsigned>(parent_[code])] = true;
  }
  for (unsigned code = kFirstFree; code < kCodes; ++code) {
    if (!prefix[code]) free_[code] = true;
  }
  nextFree_ = kFirstFree;
  while (nextFree_ < kCodes && InUse(nextFree_)) ++nextFree_;
}

void Unshrinker::Add(unsigned prefix, std::uint8_t byte) {
  if (nextFree_ >= kCodes) return;
  parent_[nextFree_] = static_cast<std::int16_t>(prefix);
  last_[nextFree_] = byte;
  free_[nextFree_] = false;
  while (nextFree_ < kCodes && InUse(nextFree_)) ++nextFree_;
}

// The first byte of `code`'s string, or -1 where its chain breaks.
int Unshrinker::FirstByte(unsigned code) const {
  unsigned at = code;
  for (unsigned depth = 0; parent_[at] != static_cast<std::int16_t>(kEscape); ++depth) {
    if (parent_[at] == kUnused || depth == kCodes) return -1;
    at = static_cast<unsigned>(parent_[at]);
  }
  return last_[at];
}

// Writes the bytes of `code`; false when its chain breaks or loops (as a
// damaged stream can make it) or the output stops.
bool Unshrinker::Emit(unsigned code) {
  std::size_t start = stack_.size();
  for (unsigned at = code; at != kEscape; at = static_cast<unsigned>(parent_[at])) {
    if (start == 0 || parent_[at] == kUnused) return false;
    stack_[--start] = last_[at];
  }
  firstOfEmitted_ = stack_[start];
  return output_.Write(std::span(stack_).subspan(start));
}

DecodeStatus Unshrinker::Run(std::uint64_t size) {
  int previous = -1;
  while (output_.DecodedSize() < size) {
    const unsigned code = bits_.Take(width_);
    if (bits_.RanOut()) return bits_.FailureStatus();
    if (code == kEscape) {
      if (!Command() || bits_.RanOut()) return bits_.FailureStatus();
      continue;
    }
    if (previous < 0) {
      if (code >= 256) return DecodeStatus::kCorruptData;
    } else if (InUse(code)) {
      // The new code is the previous one and this one's first byte.
      const int first = FirstByte(code);
      if (first < 0) return DecodeStatus::kCorruptData;
      Add(static_cast<unsigned>(previous), static_cast<std::uint8_t>(first));
    } else {
      // The code being defined: the previous code and its own first byte.
      if (code != nextFree_) return DecodeStatus::kCorruptData;
      Add(static_cast<unsigned>(previous), firstOfEmitted_);
    }
    if (!Emit(code)) {
      return output_.StopStatus() != DecodeStatus::kOk ? output_.StopStatus()
                                                       : DecodeStatus::kCorruptData;
    }
    previous = static_cast<int>(code);
  }
  return DecodeStatus::kOk;
}

}  // namespace

DecodeStatus UnshrinkZip(PackedInput& input, MemberOutput& output, const DecodeRequest& request) {
  LsbBits bits(input);
  Unshrinker unshrinker(bits, output);
  return unshrinker.Run(request.originalSize);
}

}  // namespace mirnovet
