// The LZSS coder with adaptive Huffman codes of the 1988 "LZHUF" program
// (a 4096-byte window, matches of 3 to 60 bytes), as Teledisk's advanced
// compression uses it.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace mirnovet {

// Unpacks `packed` whole; stops at the end of the input or at `limit`
// bytes, whichever comes first. The stream holds no length, so what ends it
// is the input running out.
std::vector<std::uint8_t> UnpackLzhuf(std::span<const std::uint8_t> packed, std::size_t limit);

}  // namespace mirnovet
