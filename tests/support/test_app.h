// A fresh App for one test: a headless terminal with scripted keys, the
// screen over it, drives with nothing mapped but what the test maps, and the
// command interpreter over both.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/command_interpreter.h"
#include "platform/drives/drives.h"
#include "screen/app.h"
#include "support/headless_terminal.h"
#include "support/recording_terminal.h"

namespace mirnovet {

template <typename TerminalType, typename InterpreterType = CommandInterpreter>
struct BasicTestApp {
  TerminalType terminal;
  TextScreen screen{terminal};
  Drives drives;
  InterpreterType interpreter{drives, screen};
  App app{screen, drives, interpreter};
};

using TestApp = BasicTestApp<HeadlessTerminal>;
// The same over a terminal that keeps every screen it was shown.
using RecordingTestApp = BasicTestApp<RecordingTerminal>;

// A command interpreter that also notes every command line it was given,
// with row 4 of the screen as it stood then.
class RecordingInterpreter : public CommandInterpreter {
 public:
  struct Call {
    std::string commandLine;
    std::string row4;
  };

  RecordingInterpreter(Drives& drives, TextScreen& screen)
      : CommandInterpreter(drives, screen), screen_(screen) {}

  void Run(std::string_view commandLine) override {
    calls.push_back({std::string(commandLine), screen_.RowText(4)});
    CommandInterpreter::Run(commandLine);
  }

  std::vector<Call> calls;

 private:
  TextScreen& screen_;
};

}  // namespace mirnovet
