// A canonical prefix code as deflate defines it, built from code lengths
// and read through a table of the short codes; implode's Shannon-Fano
// trees are the same codes read with every bit inverted.
#pragma once

#include <array>
#include <cstdint>

#include "platform/decoders/deflate_bits.h"

namespace mirnovet {

enum class CodeBits : std::uint8_t { kAsStored, kInverted };

class PrefixCode {
 public:
  static constexpr int kMaxLength = 16;
  static constexpr std::size_t kMaxSymbols = 320;

  // False when the lengths (0: no code) ask for more codes than there are.
  bool Build(const std::uint8_t* lengths, unsigned symbols);

  // The next symbol, or -1 where no code matches.
  int Decode(LsbBits& bits, CodeBits sense = CodeBits::kAsStored) const;

 private:
  static constexpr int kFastBits = 10;
  std::array<std::uint16_t, kMaxLength + 1> count_{};
  std::array<std::uint16_t, kMaxSymbols> symbol_{};
  std::array<std::uint16_t, 1u << kFastBits> fast_{};  // symbol | length << 9; 0: none
};

}  // namespace mirnovet
