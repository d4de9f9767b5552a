// Start-up: the Settings' defaults and the fixed screen that stands before
// the first menu.
#pragma once

#include "screen/app.h"

namespace mirnovet {

// Clears the screen, fills the Settings with their defaults, draws the
// title lines and the settings panel, and selects the first menu item. A
// terminal renders the one cell buffer whether or not it has colours, so
// there is no display to choose.
void StartUp(App& app);

// The archive path "A:"; the catalogue and temporary paths are the current
// drive and directory ("C:\" at a root, no trailing backslash elsewhere).
void InitSettings(App& app);

}  // namespace mirnovet
