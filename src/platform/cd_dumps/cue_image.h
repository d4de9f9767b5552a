// A CD given by its CUE sheet: the data track of the file the sheet names
// beside it, as a CD of 2048-byte sectors.
#pragma once

#include "platform/images/unwrapped.h"

namespace mirnovet {

// The sheet's data track, read from the file it names in the sheet's own
// directory (found whatever the case of its name, as DOS found names).
// Not its kind unless the bytes are a CUE sheet and lie on the host
// (`file.hostPath` set); refused when the sheet names no data track or
// its file cannot be read.
Unwrapped ProbeCueSheet(ImageFile& file);

}  // namespace mirnovet
