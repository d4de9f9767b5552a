// The cataloguing run: the archives of the archive path, disk after disk,
// into the catalogue file.
#pragma once

#include "screen/app.h"

namespace mirnovet {

// Catalogues the archives of one disk after another until the user quits.
void CatalogArchives(App& app);

}  // namespace mirnovet
