// The program proper, run on a screen that is already set up.
#pragma once

#include "console/text_screen.h"
#include "platform/exit_cleanup.h"

namespace mirnovet {

// Runs Mirnovet on `screen` and returns the exit status. `catalogueWrites`
// is kExitHandlersCutBack once the exit handlers are installed (the curses
// terminal installs them).
int RunMirnovet(TextScreen& screen, InterruptedWrite catalogueWrites);

}  // namespace mirnovet
