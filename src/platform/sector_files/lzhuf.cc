// Characters 0-255 are literals and 256-313 match lengths 3-60; each
// match's distance back is a 6-bit upper part in a fixed prefix code (3 to 8
// bits) and 6 lower bits as they are. The Huffman tree is rebuilt as
// frequencies grow, with every count halved when the root reaches 0x8000.
#include "platform/sector_files/lzhuf.h"

#include <array>
#include <cstring>

namespace mirnovet {
namespace {

// Turns a bit stream of literals and back references into bytes, with character codes that adapt
// as they are read. UnpackLzhuf takes one character at a time from the Decoder and, when it is a
// match, its distance straight after, as the two are neighbours in the stream. Output is echoed
// into a ring window, from which matches copy. Taking a character also changes the tree, so the
// calls must follow the stream's order; -1 means the input ended.
constexpr int kWindow = 4096;
constexpr int kLookAhead = 60;
constexpr int kThreshold = 2;
constexpr int kChars = 256 - kThreshold + kLookAhead;  // 314
constexpr int kTable = kChars * 2 - 1;                 // the tree's nodes
constexpr int kRoot = kTable - 1;
constexpr unsigned kMaxFrequency = 0x8000;

// The prefix code of a distance's upper 6 bits, by the first byte read:
// code lengths 3, 4, 5, 6, 7 and 8 bits cover 1, 3, 8, 12, 24 and 16 codes.
struct PositionCodes {
  std::array<std::uint8_t, 256> code{};
  std::array<std::uint8_t, 256> length{};
  PositionCodes() {
    constexpr int kCounts[] = {1, 3, 8, 12, 24, 16};
    int byte = 0;
    int value = 0;
    for (int bits = 3; bits <= 8; ++bits) {
      for (int i = 0; i < kCounts[bits - 3]; ++i, ++value) {
        // A code fixes only the top bits of the byte, so every byte that starts with it gets the
        // same entry: 0x00-0x1F give code 0 (3 bits), 0x20-0x2F code 1 (4 bits).
        for (int span = 256 >> bits; span > 0; --span, ++byte) {
          code[byte] = static_cast<std::uint8_t>(value);
          length[byte] = static_cast<std::uint8_t>(bits);
        }
      }
    }
  }
};

// Nodes lie by rising frequency, siblings side by side and the root last. son_ holds the first of
// a node's two children, or kTable plus the character for a leaf; parent_ is indexed by both kinds
// of value.
class Decoder {
 public:
  explicit Decoder(std::span<const std::uint8_t> input) : input_(input) {
    for (int i = 0; i < kChars; ++i) {
      frequency_[i] = 1;
      son_[i] = i + kTable;
      parent_[i + kTable] = i;
    }
    for (int i = 0, j = kChars; j <= kRoot; i += 2, ++j) {
      frequency_[j] = frequency_[i] + frequency_[i + 1];
      son_[j] = i;
      parent_[i] = parent_[i + 1] = j;
    }
    // Above any count the tree can reach, so the scan in Update stops here at the latest. The
    // root's parent of 0 ends the climb there.
    frequency_[kTable] = 0xFFFF;
    parent_[kRoot] = 0;
  }

  // -1 when the input has run out.
  int Char() {
    int node = son_[kRoot];
    while (node < kTable) {
      const int bit = Bit();
      if (bit < 0) return -1;
      node = son_[node + bit];
    }
    node -= kTable;
    Update(node);
    return node;
  }

  int Position() {
    static const PositionCodes codes;
    int first = Bits(8);
    if (first < 0) return -1;
    const int upper = codes.code[first] << 6;
    // The byte already holds 8 - length of the 6 lower bits, so length - 2 are still to come. Byte
    // 0x25 has code 1 and length 4; with the bits 1 and 0 after it, the result is 64 + 22 = 86.
    for (int extra = codes.length[first] - 2; extra > 0; --extra) {
      const int bit = Bit();
      if (bit < 0) return -1;
      first = (first << 1) | bit;
    }
    return upper | (first & 0x3F);
  }

 private:
  int Bit() {
    if (bitCount_ == 0) {
      if (at_ == input_.size()) return -1;
      bits_ = input_[at_++];
      bitCount_ = 8;
    }
    --bitCount_;
    return (bits_ >> bitCount_) & 1;
  }
  int Bits(int count) {
    int value = 0;
    for (int i = 0; i < count; ++i) {
      const int bit = Bit();
      if (bit < 0) return -1;
      value = (value << 1) | bit;
    }
    return value;
  }

  void Rebuild() {
    int j = 0;
    for (int i = 0; i < kTable; ++i) {
      if (son_[i] >= kTable) {
        // Rounded up, so that no count falls to 0; a parent then always sorts after both its
        // children.
        frequency_[j] = (frequency_[i] + 1) / 2;
        son_[j] = son_[i];
        ++j;
      }
    }
    for (int i = 0, k = kChars; k < kTable; i += 2, ++k) {
      const unsigned f = frequency_[i] + frequency_[i + 1];
      int place = k - 1;
      while (f < frequency_[place]) --place;
      // Placed after its equals. The nodes shifted up have no parent yet, so no son_ entry points
      // at a place that moves.
      ++place;
      std::memmove(&frequency_[place + 1], &frequency_[place],
                   sizeof(frequency_[0]) * static_cast<std::size_t>(k - place));
      frequency_[place] = f;
      std::memmove(&son_[place + 1], &son_[place],
                   sizeof(son_[0]) * static_cast<std::size_t>(k - place));
      son_[place] = i;
    }
    for (int i = 0; i < kTable; ++i) {
      const int k = son_[i];
      parent_[k] = i;
      if (k < kTable) parent_[k + 1] = i;
    }
  }

  void Update(int c) {
    // Done before counting, which keeps the root's count below the guard entry.
    if (frequency_[kRoot] == kMaxFrequency) Rebuild();
    int node = parent_[c + kTable];
    do {
      const unsigned count = ++frequency_[node];
      int other = node + 1;
      // The node has outgrown its neighbour: it changes places with the last node of a lower
      // count, which keeps the order. At the start, a first character 0 goes from place 0 to 313,
      // the last leaf with count 1.
      if (count > frequency_[other]) {
        while (count > frequency_[++other]) {
        }
        --other;
        frequency_[node] = frequency_[other];
        frequency_[other] = count;
        const int i = son_[node];
        parent_[i] = other;
        if (i < kTable) parent_[i + 1] = other;
        const int j = son_[other];
        son_[other] = i;
        parent_[j] = node;
        if (j < kTable) parent_[j + 1] = node;
        son_[node] = j;
        node = other;
      }
      node = parent_[node];
    } while (node != 0);
  }

  std::span<const std::uint8_t> input_;
  std::size_t at_ = 0;
  unsigned bits_ = 0;
  int bitCount_ = 0;
  std::array<unsigned, kTable + 1> frequency_{};
  std::array<int, kTable + kChars> parent_{};
  std::array<int, kTable> son_{};
};

}  // namespace

std::vector<std::uint8_t> UnpackLzhuf(std::span<const std::uint8_t> packed, std::size_t limit) {
  std::vector<std::uint8_t> out;
  std::array<std::uint8_t, kWindow> window;
  // A match may reach back before the first output byte, where it finds blanks.
  window.fill(' ');
  int r = kWindow - kLookAhead;
  Decoder decoder(packed);
  while (out.size() < limit) {
    const int c = decoder.Char();
    if (c < 0) break;
    if (c < 256) {
      out.push_back(static_cast<std::uint8_t>(c));
      window[static_cast<std::size_t>(r)] = static_cast<std::uint8_t>(c);
      r = (r + 1) & (kWindow - 1);
      continue;
    }
    const int position = decoder.Position();
    if (position < 0) break;
    // Position 0 is the byte written last; the mask also wraps a negative start round the ring.
    const int from = (r - position - 1) & (kWindow - 1);
    const int length = c - 255 + kThreshold;
    // Byte by byte, since a match may overlap its own output: position 0 with length 5 repeats the
    // last byte five times.
    for (int k = 0; k < length && out.size() < limit; ++k) {
      const std::uint8_t byte = window[static_cast<std::size_t>((from + k) & (kWindow - 1))];
      out.push_back(byte);
      window[static_cast<std::size_t>(r)] = byte;
      r = (r + 1) & (kWindow - 1);
    }
  }
  return out;
}

}  // namespace mirnovet
