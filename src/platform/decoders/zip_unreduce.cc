// ZIP's methods 2 to 5, reducing with factors 1 to 4: bytes coded by the
// byte before them through follower sets (up to 32 likely successors of
// each byte value, stored before the data), then expanded: the byte 144
// starts a match whose length and distance bits the factor divides. The
// data ends at the member's stored length.
#include <algorithm>
#include <array>

#include "platform/decoders/deflate_bits.h"
#include "platform/decoders/zip_methods.h"
#include "platform/decoders/zip_window.h"

namespace mirnovet {
namespace {

constexpr std::uint8_t kMatchMark = 144;
constexpr unsigned kMostFollowers = 32;

// The bits of an index into a set of n followers.
constexpr std::array<std::uint8_t, 33> kIndexBits{0, 1, 1, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 4, 4, 4, 4,
                                                  5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5};

struct FollowerSets {
  std::array<std::uint8_t, 256> count{};
  std::array<std::array<std::uint8_t, kMostFollowers>, 256> follower{};
};

// The sets as stored, from byte value 255 down to 0: a 6-bit count, then
// the followers, 8 bits each.
bool ReadFollowerSets(LsbBits& bits, FollowerSets& sets) {
  for (int value = 255; value >= 0; --value) {
    const unsigned count = bits.Take(6);
    if (count > kMostFollowers) return false;
    sets.count[value] = static_cast<std::uint8_t>(count);
    for (unsigned i = 0; i < count; ++i) {
      sets.follower[value][i] = static_cast<std::uint8_t>(bits.Take(8));
    }
  }
  return !bits.RanOut();
}

// The next byte after `previous`, or -1 for an index past its set.
int NextByte(LsbBits& bits, const FollowerSets& sets, std::uint8_t previous) {
  const unsigned count = sets.count[previous];
  if (count == 0 || bits.Take(1) == 1) return static_cast<int>(bits.Take(8));
  const unsigned index = bits.Take(kIndexBits[count]);
  return index < count ? sets.follower[previous][index] : -1;
}

// Expands the bytes the follower sets give: 144 then 0 is a plain 144;
// 144 then V starts a match of V's low bits (plus a byte more when they
// are all ones) and a distance of V's high bits and the next byte.
class Expander {
 public:
  Expander(ZipWindow& window, unsigned factor)
      : window_(window), lengthMask_((1u << (8 - factor)) - 1), factor_(factor) {}

  // False when the window stops the decode.
  bool Take(std::uint8_t byte, std::uint64_t left) {
    switch (state_) {
      case State::kPlain:
        if (byte == kMatchMark) {
          state_ = State::kMarked;
          return true;
        }
        return window_.Put(byte);
      case State::kMarked:
        if (byte == 0) {
          state_ = State::kPlain;
          return window_.Put(kMatchMark);
        }
        mark_ = byte;
        length_ = byte & lengthMask_;
        state_ = length_ == lengthMask_ ? State::kLongLength : State::kDistance;
        return true;
      case State::kLongLength:
        length_ += byte;
        state_ = State::kDistance;
        return true;
      case State::kDistance:
        break;
    }
    state_ = State::kPlain;
    const std::size_t distance = ((mark_ >> (8 - factor_)) << 8) + byte + 1;
    return window_.Copy(distance, std::min<std::uint64_t>(length_ + 3, left));
  }

 private:
  enum class State : std::uint8_t { kPlain, kMarked, kLongLength, kDistance };
  ZipWindow& window_;
  unsigned lengthMask_;
  unsigned factor_;
  State state_ = State::kPlain;
  unsigned mark_ = 0;
  unsigned length_ = 0;
};

}  // namespace

DecodeStatus UnreduceZip(PackedInput& input, MemberOutput& output, const DecodeRequest& request) {
  LsbBits bits(input);
  FollowerSets sets;
  if (!ReadFollowerSets(bits, sets)) return bits.FailureStatus();
  ZipWindow window(output);
  Expander expander(window, request.method - 1);
  std::uint8_t previous = 0;
  while (window.Decoded() < request.originalSize) {
    const int next = NextByte(bits, sets, previous);
    if (next < 0 || bits.RanOut()) return bits.FailureStatus();
    previous = static_cast<std::uint8_t>(next);
    if (!expander.Take(previous, request.originalSize - window.Decoded())) {
      return output.StopStatus();
    }
  }
  return window.Flush() ? DecodeStatus::kOk : output.StopStatus();
}

}  // namespace mirnovet
