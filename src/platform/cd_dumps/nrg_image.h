// A Nero image (.nrg): the tracks' sectors as they were written, and at the
// very end a footer pointing to chunks that say where each track lies and
// how large its sectors are.
#pragma once

#include <memory>

#include "platform/base/byte_source.h"
#include "platform/images/unwrapped.h"

namespace mirnovet {

// The first data track, as a CD of 2048-byte sectors; the file is kept
// inside. Not its kind (and the file left alone) without the footer.
Unwrapped ProbeNrg(ImageFile& file);

}  // namespace mirnovet
