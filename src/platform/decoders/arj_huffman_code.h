// A canonical Huffman code as ARJ's methods 1 to 3 store them (code lengths
// only, codes read high bit first), and decoding one symbol of it.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/decoders/msb_bit_reader.h"

namespace mirnovet {

class ArjHuffmanCode {
 public:
  static constexpr unsigned kMaxLength = 16;

  // Builds the code of `lengths` (0: a symbol not used). False when the
  // lengths do not fill the code space exactly, as no valid table does.
  bool Build(std::span<const std::uint8_t> lengths);
  // A code of one symbol and no bits.
  void BuildSingle(unsigned symbol);

  // The next symbol. A code of fewer bits than the reader holds is always
  // found, as a built code is complete.
  unsigned Decode(MsbBitReader& bits) const;

 private:
  static constexpr unsigned kFastBits = 10;
  struct FastEntry {
    std::uint16_t symbol = 0;
    std::uint8_t length = 0;  // 0: the code is longer than kFastBits
  };

  std::array<std::uint16_t, kMaxLength + 1> counts_{};
  std::vector<std::uint16_t> symbols_;  // by length, then by symbol
  std::array<FastEntry, 1u << kFastBits> fast_{};
  int single_ = -1;
};

}  // namespace mirnovet
