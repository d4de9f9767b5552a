// A fresh App for one test: a headless terminal with scripted keys, the
// screen over it, and the drives and command interpreter the App needs.
#pragma once

#include "platform/headless_terminal.h"
#include "shell/app.h"
#include "support/recording_terminal.h"

namespace mirnovet {

// The drives and the command interpreter of every TestApp.
Drives& TestDrives();
CommandInterpreter& TestInterpreter();

struct TestApp {
  HeadlessTerminal terminal;
  TextScreen screen{terminal};
  App app{screen, TestDrives(), TestInterpreter()};
};

// The same over a terminal that keeps every screen it was shown.
struct RecordingTestApp {
  RecordingTerminal terminal;
  TextScreen screen{terminal};
  App app{screen, TestDrives(), TestInterpreter()};
};

}  // namespace mirnovet
