// The containers a disk image comes in, as one table: each answers the
// same probe, and they are tried in the table's order until one knows the
// file.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "platform/images/unwrapped.h"

namespace mirnovet {

// Where a container's own mark lies.
enum class ContainerMark : std::uint8_t {
  kAtStart,  // in its first bytes
  kAtEnd,    // in its last bytes: a compressed disk is unpacked whole to look
};

struct ImageContainer {
  Unwrapped (*probe)(ImageFile& file);
  ContainerMark mark;
  // The refusal when what the container holds is no disk of a known kind.
  std::string_view holdingNoDisk;
};

// A CUE sheet first (its text could be taken for nothing else), then the
// containers told by their first bytes, then those told by their last
// bytes (VHD, Nero), and raw CD sectors last, whose sync pattern a disk
// could hold by chance only at its very start.
std::span<const ImageContainer> ImageContainers();

}  // namespace mirnovet
