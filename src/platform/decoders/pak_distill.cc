// The stream: a 16-bit count of tree entries (two for each inner node, the
// root the last pair), a byte giving the bits of each entry, the entries,
// then symbols, all low bit first. An entry below the count names the pair
// of an inner node; one at or above it is a leaf, symbol (entry - count):
// a byte below 256, the end at 256, above it a match of (symbol - 254)
// bytes, 3 to 60. A match's distance is a 6-bit symbol of a fixed prefix
// code and as many extra bits as the output so far needs, up to 7: distance
// = (symbol << extra) + bits + 1, at most the window's 8192.
#include "platform/decoders/pak_distill.h"

#include <array>
#include <cstdint>
#include <vector>

#include "platform/decoders/lsb_bit_reader.h"

namespace mirnovet {
namespace {

constexpr unsigned kEndSymbol = 256;
constexpr unsigned kSymbols = 315;     // bytes, the end and lengths 3 to 60
constexpr unsigned kMaxEntries = 628;  // a full tree over kSymbols leaves
constexpr unsigned kMaxEntryBits = 16;
constexpr unsigned kMatchBias = 254;  // symbol 257 is a match of 3 bytes
constexpr std::size_t kWindowSize = 8192;
constexpr unsigned kDistanceBits = 8;  // the longest distance code

// The distance code: for each symbol its code (first bit lowest) and length.
struct DistanceCode {
  std::uint8_t bits;
  std::uint8_t length;
};
constexpr std::array<DistanceCode, 64> kDistanceCodes = {{
    {0x00, 3}, {0x02, 4}, {0x04, 4}, {0x0c, 4}, {0x01, 5}, {0x06, 5}, {0x0a, 5}, {0x0e, 5},
    {0x11, 5}, {0x16, 5}, {0x1a, 5}, {0x1e, 5}, {0x05, 6}, {0x09, 6}, {0x0d, 6}, {0x15, 6},
    {0x19, 6}, {0x1d, 6}, {0x25, 6}, {0x29, 6}, {0x2d, 6}, {0x35, 6}, {0x39, 6}, {0x3d, 6},
    {0x03, 7}, {0x07, 7}, {0x0b, 7}, {0x13, 7}, {0x17, 7}, {0x1b, 7}, {0x23, 7}, {0x27, 7},
    {0x2b, 7}, {0x33, 7}, {0x37, 7}, {0x3b, 7}, {0x43, 7}, {0x47, 7}, {0x4b, 7}, {0x53, 7},
    {0x57, 7}, {0x5b, 7}, {0x63, 7}, {0x67, 7}, {0x6b, 7}, {0x73, 7}, {0x77, 7}, {0x7b, 7},
    {0x0f, 8}, {0x1f, 8}, {0x2f, 8}, {0x3f, 8}, {0x4f, 8}, {0x5f, 8}, {0x6f, 8}, {0x7f, 8},
    {0x8f, 8}, {0x9f, 8}, {0xaf, 8}, {0xbf, 8}, {0xcf, 8}, {0xdf, 8}, {0xef, 8}, {0xff, 8},
}};

// A distance symbol and the bits its code takes.
struct DistanceEntry {
  std::uint8_t symbol;
  std::uint8_t length;
};

// The distance symbol of every 8 bits to come.
class DistanceTable {
 public:
  DistanceTable() {
    for (unsigned symbol = 0; symbol < kDistanceCodes.size(); ++symbol) {
      const DistanceCode code = kDistanceCodes[symbol];
      for (unsigned rest = 0; rest < (1u << (kDistanceBits - code.length)); ++rest) {
        entries_[code.bits | rest << code.length] = {static_cast<std::uint8_t>(symbol),
                                                     code.length};
      }
    }
  }

  unsigned Read(LsbBitReader& bits) const {
    const DistanceEntry entry = entries_[bits.Peek(kDistanceBits)];
    bits.Skip(entry.length);
    return entry.symbol;
  }

 private:
  std::array<DistanceEntry, 1u << kDistanceBits> entries_{};
};

// The extra bits of a distance: as many as let it reach back over the
// output so far, plus the longest match.
unsigned ExtraBits(std::uint64_t made) {
  unsigned extra = 0;
  while (extra < 7 && made + 60 >= (std::uint64_t{64} << extra)) ++extra;
  return extra;
}

class DistillTree {
 public:
  // Reads the count, the width and the entries; kOk, or why not.
  DecodeStatus Read(PackedByteReader& in, LsbBitReader& bits) {
    const int low = in.Next();
    const int high = in.Next();
    const int width = in.Next();
    if (width < 0) return DecodeStatus::kDataEndsEarly;
    entries_ = static_cast<unsigned>(low | high << 8);
    if (entries_ < 2 || entries_ > kMaxEntries || width > static_cast<int>(kMaxEntryBits)) {
      return DecodeStatus::kCorruptData;
    }
    for (unsigned i = 0; i < entries_; ++i) {
      const unsigned entry = bits.Take(static_cast<unsigned>(width));
      // An inner node's pair lies inside the table; a leaf is a symbol.
      const bool inner = entry < entries_;
      if (inner ? entry + 1 >= entries_ : entry - entries_ >= kSymbols) {
        return DecodeStatus::kCorruptData;
      }
      node_[i] = static_cast<std::uint16_t>(entry);
    }
    return bits.Overrun() ? DecodeStatus::kDataEndsEarly : DecodeStatus::kOk;
  }

  // The next symbol, or -1 when the walk outlasts the tree: it loops.
  int Next(LsbBitReader& bits) const {
    unsigned at = entries_ - 2;
    for (unsigned steps = 0; steps < entries_; ++steps) {
      const unsigned entry = node_[at + bits.TakeBit()];
      if (entry >= entries_) return static_cast<int>(entry - entries_);
      at = entry;
    }
    return -1;
  }

 private:
  unsigned entries_ = 0;
  std::array<std::uint16_t, kMaxEntries> node_{};
};

// The 8 KiB window, each byte put both into it and out.
class DistillWindow {
 public:
  explicit DistillWindow(MemberOutput& out) : out_(out) {}

  void Literal(std::uint8_t byte) {
    window_[made_ % kWindowSize] = byte;
    ++made_;
    out_.Put(byte);
  }

  // A distance may reach before the first byte: the window starts as zeros.
  void Copy(std::size_t distance, unsigned length) {
    for (unsigned i = 0; i < length; ++i) Literal(window_[(made_ - distance) % kWindowSize]);
  }

  std::uint64_t Made() const { return made_; }

 private:
  MemberOutput& out_;
  std::vector<std::uint8_t> window_ = std::vector<std::uint8_t>(kWindowSize);
  std::uint64_t made_ = 0;
};

}  // namespace

DecodeStatus DecodePakDistilled(PackedByteReader& in, MemberOutput& out) {
  LsbBitReader bits(in);
  DistillTree tree;
  if (const DecodeStatus status = tree.Read(in, bits); status != DecodeStatus::kOk) {
    return status;
  }
  const DistanceTable distances;
  DistillWindow window(out);
  while (!out.Halted()) {
    const int symbol = tree.Next(bits);
    // Without its end symbol the stream ends with its bytes.
    if (bits.Overrun() || symbol == static_cast<int>(kEndSymbol)) return DecodeStatus::kOk;
    if (symbol < 0) return DecodeStatus::kCorruptData;
    if (symbol < static_cast<int>(kEndSymbol)) {
      window.Literal(static_cast<std::uint8_t>(symbol));
      continue;
    }
    const unsigned high = distances.Read(bits);
    const unsigned extra = ExtraBits(window.Made());
    const std::size_t distance = (std::size_t{high} << extra) + bits.Take(extra) + 1;
    if (bits.Overrun()) return DecodeStatus::kOk;
    window.Copy(distance, static_cast<unsigned>(symbol) - kMatchBias);
  }
  return DecodeStatus::kOk;
}

}  // namespace mirnovet
