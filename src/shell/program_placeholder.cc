// A stand-in for the program proper until it lands: one line and one key.
#include "shell/program.h"

namespace mirnovet {

int RunMirnovet(TextScreen& screen) {
  screen.ClearScreen();
  screen.PrintText("MIRNOVET 2.0");
  screen.NextKey();
  screen.ClearScreen();
  return 0;
}

}  // namespace mirnovet
