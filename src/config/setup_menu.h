// The Setup menu: changing the archive, catalogue and temporary paths.
#pragma once

#include "screen/app.h"

namespace mirnovet {

// Runs the Setup menu until the user takes its Quit item.
void SetupMenu(App& app);

}  // namespace mirnovet
