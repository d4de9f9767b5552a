// A fresh App for one test: a headless terminal with scripted keys, the
// screen over it, drives with nothing mapped but what the test maps, and the
// command interpreter over both.
#pragma once

#include "platform/command_interpreter.h"
#include "platform/drives.h"
#include "platform/headless_terminal.h"
#include "shell/app.h"
#include "support/recording_terminal.h"

namespace mirnovet {

template <typename TerminalType>
struct BasicTestApp {
  TerminalType terminal;
  TextScreen screen{terminal};
  Drives drives;
  CommandInterpreter interpreter{drives, screen};
  App app{screen, drives, interpreter};
};

using TestApp = BasicTestApp<HeadlessTerminal>;
// The same over a terminal that keeps every screen it was shown.
using RecordingTestApp = BasicTestApp<RecordingTerminal>;

}  // namespace mirnovet
