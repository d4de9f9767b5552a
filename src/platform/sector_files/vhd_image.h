// A dynamic VHD (Virtual PC): the disk in blocks allocated as written, found
// through a block table, with a 512-byte footer at the end. A fixed VHD is
// the disk itself with the footer after it, and needs nothing here.
#pragma once

#include <memory>

#include "platform/base/byte_source.h"
#include "platform/images/unwrapped.h"

namespace mirnovet {

// The disk of a dynamic VHD, read through its block table as asked; blocks
// never written read as zeros. The file is kept inside. Not its kind (and
// the file left alone) unless the footer names a dynamic or differencing
// disk; a differencing one is refused, as it needs its parent.
Unwrapped ProbeDynamicVhd(ImageFile& file);

}  // namespace mirnovet
