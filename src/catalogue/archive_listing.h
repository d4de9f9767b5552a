// The listing of the archives in the archive path, in a scrolling window.
#pragma once

#include "screen/app.h"

namespace mirnovet {

// Lists the archives of the archive path and returns when the user is done.
void ListArchives(App& app);

}  // namespace mirnovet
