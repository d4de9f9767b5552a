// The interpreter with a hook just before the archiver lists each archive:
// the moment at which a test swaps a file, fills a disk or takes a drive
// away in the middle of a run.
#pragma once

#include <functional>
#include <string_view>

#include "platform/dos/command_interpreter.h"

namespace mirnovet::testing {

class HookedInterpreter : public CommandInterpreter {
 public:
  using CommandInterpreter::CommandInterpreter;
  // Called with the number (from 1) of the archive about to be listed.
  std::function<void(int)> beforeArchive = [](int) {};

  void Run(std::string_view commandLine) override {
    if (commandLine.starts_with("pkarc")) beforeArchive(++archives_);
    CommandInterpreter::Run(commandLine);
  }

 private:
  int archives_ = 0;
};

}  // namespace mirnovet::testing
