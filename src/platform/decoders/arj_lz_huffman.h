// ARJ's methods 1 to 3: LZ77 over a 26,624-byte window, its literals,
// lengths and distances Huffman-coded in blocks, each block with its own
// code tables (the scheme of LZH's -lh6-, in ARJ's own framing).
#pragma once

#include "platform/decoders/member_output.h"
#include "platform/decoders/packed_input.h"

namespace mirnovet {

// Decodes until the member's original size is reached.
DecodeStatus DecodeArjLzHuffman(PackedByteReader& in, MemberOutput& out);

}  // namespace mirnovet
