// One disk of the cataloguing run: the "Cataloging archives..." message, the
// run window, every archive of the archive path into the catalogue file,
// and the temporary files deleted again.
#pragma once

#include "screen/app.h"

namespace mirnovet {

enum class DiskOutcome {
  kCatalogued,  // to its end: the closing menu follows
  // The disk's archive directory could not be read. That is the disk's
  // fault, not the run's, so the closing menu follows the message too and
  // Continue can take the next disk.
  kUnreadableDisk,
  kFailed,  // a file of the run could not be made, written, read or deleted
};

// Catalogues the disk in the archive drive. Anything but kCatalogued has
// been reported on the prompt rows and cleaned up.
DiskOutcome CatalogueDisk(App& app);

}  // namespace mirnovet
