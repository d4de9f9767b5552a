// A Teledisk floppy image (.TD0): a header, an optional comment, then each
// track's sectors, each stored whole, as a repeated pair of bytes or in
// runs. "Advanced compression" ("td" instead of "TD") packs everything after
// the header with LZSS and adaptive Huffman codes.
#pragma once

#include "platform/base/byte_source.h"
#include "platform/images/unwrapped.h"

namespace mirnovet {

// The disk as a plain image in memory. Not its kind unless the file
// starts with "TD" or "td" and a plausible header; refused when damaged.
Unwrapped ProbeTd0(ImageFile& file);

}  // namespace mirnovet
