// An ImageDisk floppy image (.IMD): a text header, then each track as it
// was read, its sectors stored whole or as one repeated byte.
#pragma once

#include "platform/base/byte_source.h"
#include "platform/images/unwrapped.h"

namespace mirnovet {

// The disk as a plain image in memory. Not its kind unless the file
// starts with "IMD "; refused when its tracks are damaged.
Unwrapped ProbeImd(ImageFile& file);

}  // namespace mirnovet
