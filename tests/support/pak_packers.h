// Packs data by PAK's crushed (10) and distilled (11) methods, which no
// Debian tool writes, for the decoders' tests, and wraps a packed member in
// a one-member archive. The tests check every archive made here with an
// independent extractor before they trust it.
#pragma once

#include <cstdint>
#include <string>

#include "support/arc_bytes.h"

namespace mirnovet::testing {

// `data` run-length coded (0x90) and then crushed, its end code last.
// Throws std::logic_error where a string's place is taken by the very
// string it names, which this packer does not code around.
Bytes PakCrush(const Bytes& data);

// `data` distilled: greedy matches over the 8 KiB window, one Huffman tree
// for the whole member, its end symbol and a spare zero byte last.
Bytes PakDistill(const Bytes& data);

// A PAK archive of one member `name` holding `original`, stored as `packed`
// by `method`, and its end mark.
Bytes PakArchive(std::uint8_t method, const std::string& name, const Bytes& original,
                 const Bytes& packed);

}  // namespace mirnovet::testing
