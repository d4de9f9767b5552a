// A block at a time: stored blocks are copied, Huffman blocks decoded
// through prefix codes. Bytes go through a 64 KiB ring window, handed on
// each time it fills.
#include "platform/decoders/deflate_inflater.h"

#include <array>
#include <vector>

#include "platform/decoders/deflate_bits.h"
#include "platform/decoders/deflate_huffman.h"

namespace mirnovet {
namespace {

// Decodes a deflate or deflate64 stream block by block until the block marked last has ended. Each
// block type ends up in Put, which writes to the ring window; Flush hands the window to the output
// when it is full and once more at the end. Matches copy out of the same window, so its bytes stay
// in place after a flush. Any step that fails returns through Failure, which works out whether the
// output, the input or the data was the cause.
constexpr std::size_t kWindowSize = 1u << 16;

// What differs between the two formats. The last length code means exactly 258 in deflate, but 3
// plus a 16-bit number in deflate64, so up to 65538 bytes.
struct Variant {
  std::array<std::uint16_t, 29> lengthBase;
  std::array<std::uint8_t, 29> lengthExtra;
  unsigned distanceCodes;
};

constexpr Variant kDeflate{
    {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
     31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258},
    {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0},
    30};
constexpr Variant kDeflate64{
    {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
     31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 3},
    {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 16},
    32};

// The farthest reach is 49153 + 16383 = 65536, just the size of the window; deflate's 30 codes end
// at 24577 + 8191 = 32768.
constexpr std::array<std::uint32_t, 32> kDistanceBase{
    1,    2,    3,    4,    5,    7,     9,     13,    17,    25,   33,
    49,   65,   97,   129,  193,  257,   385,   513,   769,   1025, 1537,
    2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577, 32769, 49153};
constexpr std::array<std::uint8_t, 32> kDistanceExtra{0,  0,  0,  0,  1,  1,  2,  2,  3,  3, 4,
                                                      4,  5,  5,  6,  6,  7,  7,  8,  8,  9, 9,
                                                      10, 10, 11, 11, 12, 12, 13, 13, 14, 14};
// The order in which a dynamic block sends the lengths of its code length code; the block may stop
// early, and the symbols not reached keep length 0.
constexpr std::array<std::uint8_t, 19> kCodeLengthOrder{16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                        11, 4,  12, 3, 13, 2, 14, 1, 15};

class Inflater {
 public:
  Inflater(PackedInput& input, MemberOutput& output, const Variant& variant)
      : output_(output), variant_(variant), bits_(input), window_(kWindowSize) {}

  DecodeStatus Run();

 private:
  unsigned Bits(int count) { return bits_.Take(count); }
  int Decode(const PrefixCode& code) { return code.Decode(bits_); }
  bool RanOut() const { return bits_.RanOut(); }
  bool Put(std::uint8_t byte);
  bool Flush();
  DecodeStatus Stored();
  DecodeStatus Codes(const PrefixCode& lengths, const PrefixCode& distances);
  DecodeStatus Fixed();
  DecodeStatus Dynamic();
  DecodeStatus Failure() const;

  MemberOutput& output_;
  const Variant& variant_;
  LsbBits bits_;
  std::vector<std::uint8_t> window_;
  std::size_t position_ = 0;   // in the window; bytes before it are not yet handed on
  std::uint64_t written_ = 0;  // bytes decoded, for how far back a match may reach
  PrefixCode lengths_;
  PrefixCode distances_;
};

// Only the position goes back to 0. The bytes stay, since later matches may still reach them.
bool Inflater::Flush() {
  const bool more = output_.Write(std::span(window_.data(), position_));
  position_ = 0;
  return more;
}

// A full window is flushed at once, so there is always room for the next byte on entry. False
// means that the output took no more.
bool Inflater::Put(std::uint8_t byte) {
  window_[position_++] = byte;
  ++written_;
  return position_ < kWindowSize || Flush();
}

// The output is asked first: if it stopped the decode, that is the answer, whatever state the bits
// are in.
DecodeStatus Inflater::Failure() const {
  if (output_.StopStatus() != DecodeStatus::kOk) return output_.StopStatus();
  return bits_.FailureStatus();
}

DecodeStatus Inflater::Stored() {
  bits_.AlignToByte();
  const unsigned length = Bits(16);
  // The length is followed by its complement: 5 comes with 0xFFFA. A length of 0 is valid and
  // copies nothing.
  if ((Bits(16) ^ 0xFFFF) != length) return Failure();
  for (unsigned i = 0; i < length; ++i) {
    if (!Put(static_cast<std::uint8_t>(Bits(8))) || RanOut()) return Failure();
  }
  return DecodeStatus::kOk;
}

// Runs until the end-of-block symbol 256. Lower symbols are bytes, higher ones start a match,
// whose parts must be read in this order: length code, its extra bits, distance code, its extra
// bits.
DecodeStatus Inflater::Codes(const PrefixCode& lengths, const PrefixCode& distances) {
  for (;;) {
    const int symbol = Decode(lengths);
    if (symbol < 0 || RanOut()) return Failure();
    if (symbol < 256) {
      if (!Put(static_cast<std::uint8_t>(symbol))) return Failure();
      continue;
    }
    if (symbol == 256) return DecodeStatus::kOk;
    const unsigned lengthCode = static_cast<unsigned>(symbol) - 257;
    // The fixed code also has symbols 286 and 287, which stand for no length.
    if (lengthCode >= variant_.lengthBase.size()) return Failure();
    const unsigned length =
        variant_.lengthBase[lengthCode] + Bits(variant_.lengthExtra[lengthCode]);
    const int distanceCode = Decode(distances);
    if (distanceCode < 0 || static_cast<unsigned>(distanceCode) >= variant_.distanceCodes) {
      return Failure();
    }
    // Distance code 10 has base 33 and 4 extra bits, so it covers 33 to 48.
    const std::uint32_t distance = kDistanceBase[distanceCode] + Bits(kDistanceExtra[distanceCode]);
    // written_ counts from the start of the stream, not of the block, so a match may reach into
    // earlier blocks but not before the first byte.
    if (distance > written_ || RanOut()) return Failure();
    // Adding the window size first keeps the unsigned sum from going below zero: position 10 and
    // distance 20 give 65526.
    std::size_t from = (position_ + kWindowSize - distance) % kWindowSize;
    // Copied byte by byte because a match may overlap its own output: distance 1 with length 5
    // repeats the last byte five times.
    for (unsigned i = 0; i < length; ++i) {
      if (!Put(window_[from])) return Failure();
      from = (from + 1) % kWindowSize;
    }
  }
}

DecodeStatus Inflater::Fixed() {
  std::array<std::uint8_t, 288 + 32> lengths{};
  for (unsigned s = 0; s < 288; ++s) lengths[s] = s < 144 ? 8 : s < 256 ? 9 : s < 280 ? 7 : 8;
  for (unsigned s = 288; s < lengths.size(); ++s) lengths[s] = 5;
  // The results need no check: these constant lengths fill both codes exactly.
  lengths_.Build(lengths.data(), 288);
  distances_.Build(lengths.data() + 288, 32);
  return Codes(lengths_, distances_);
}

DecodeStatus Inflater::Dynamic() {
  const unsigned literals = Bits(5) + 257;
  const unsigned distanceCount = Bits(5) + 1;
  const unsigned codeLengthCount = Bits(4) + 4;
  if (literals > 288 || RanOut()) return Failure();
  std::array<std::uint8_t, 288 + 32> lengths{};
  for (unsigned i = 0; i < codeLengthCount; ++i) {
    lengths[kCodeLengthOrder[i]] = static_cast<std::uint8_t>(Bits(3));
  }
  PrefixCode codeLengths;
  if (!codeLengths.Build(lengths.data(), 19)) return Failure();
  // At most 288 + 32 = 320 lengths, which is what the array holds.
  const unsigned total = literals + distanceCount;
  // The array held the code length lengths until now; codeLengths has its own tables, so it can be
  // reused.
  lengths.fill(0);
  for (unsigned at = 0; at < total;) {
    const int symbol = Decode(codeLengths);
    if (symbol < 0 || RanOut()) return Failure();
    if (symbol < 16) {
      lengths[at++] = static_cast<std::uint8_t>(symbol);
      continue;
    }
    // Symbol 16 repeats the length before it, so it cannot come first.
    if (symbol == 16 && at == 0) return Failure();
    const std::uint8_t repeated = symbol == 16 ? lengths[at - 1] : 0;
    const unsigned times = symbol == 16 ? 3 + Bits(2) : symbol == 17 ? 3 + Bits(3) : 11 + Bits(7);
    // Literal and distance lengths form one sequence, and a repeat may run from one into the
    // other, but not past the total.
    if (at + times > total) return Failure();
    for (unsigned i = 0; i < times; ++i) lengths[at++] = repeated;
  }
  // Without a code for symbol 256 the block could never end.
  if (lengths[256] == 0) return Failure();
  if (!lengths_.Build(lengths.data(), literals) ||
      !distances_.Build(lengths.data() + literals, distanceCount)) {
    return Failure();
  }
  return Codes(lengths_, distances_);
}

DecodeStatus Inflater::Run() {
  for (bool last = false; !last;) {
    last = Bits(1) == 1;
    const unsigned type = Bits(2);
    if (RanOut()) return Failure();
    // Type 3 is not defined and keeps this status.
    DecodeStatus status = DecodeStatus::kCorruptData;
    if (type == 0) status = Stored();
    if (type == 1) status = Fixed();
    if (type == 2) status = Dynamic();
    if (status != DecodeStatus::kOk)
      return status == DecodeStatus::kCorruptData ? Failure() : status;
  }
  return Flush() ? DecodeStatus::kOk : output_.StopStatus();
}

}  // namespace

DecodeStatus InflateStream(PackedInput& input, MemberOutput& output, DeflateVariant variant) {
  Inflater inflater(input, output, variant == DeflateVariant::kDeflate64 ? kDeflate64 : kDeflate);
  return inflater.Run();
}

}  // namespace mirnovet
