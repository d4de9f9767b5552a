// An ImageDisk floppy image (.IMD): a text header, then each track as it
// was read, its sectors stored whole or as one repeated byte.
#pragma once

#include "platform/base/byte_source.h"
#include "platform/images/unwrapped.h"

namespace mirnovet {

// The disk as a plain image in memory. Not recognised unless the file
// starts with "IMD "; an error when its tracks are damaged.
Unwrapped UnpackImd(ByteSource& file);

}  // namespace mirnovet
