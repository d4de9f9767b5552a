// One disk of the cataloguing run: the "Cataloging archives..." message, the
// run window, every archive of the archive path into the catalogue file,
// and the temporary files deleted again.
#pragma once

#include "screen/app.h"

namespace mirnovet {

// True when the disk was catalogued to its end and the closing menu may
// follow; false after a file that could not be made, written, read or
// deleted, which has been reported on the prompt rows and cleaned up.
bool CatalogueDisk(App& app);

}  // namespace mirnovet
