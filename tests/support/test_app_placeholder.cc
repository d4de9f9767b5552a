// Stand-ins for the drives and the command interpreter, enough for tests of
// code that holds them without using them.
#include "support/test_app.h"

namespace mirnovet {

class Drives {};
class CommandInterpreter {};

Drives& TestDrives() {
  static Drives drives;
  return drives;
}

CommandInterpreter& TestInterpreter() {
  static CommandInterpreter interpreter;
  return interpreter;
}

}  // namespace mirnovet
