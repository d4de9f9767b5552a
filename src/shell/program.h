// The program proper, run on a screen that is already set up.
#pragma once

#include "console/text_screen.h"

namespace mirnovet {

// Runs Mirnovet on `screen` and returns the exit status.
int RunMirnovet(TextScreen& screen);

}  // namespace mirnovet
