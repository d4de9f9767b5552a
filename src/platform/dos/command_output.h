// Where a command writes what does not go to its redirection: the screen, as
// DOS gave an external command. The interpreter knows it only through this.
#pragma once

#include <string_view>

namespace mirnovet {

class CommandOutput {
 public:
  virtual ~CommandOutput() = default;

  // Bracket one command: the cursor shows while it runs.
  virtual void BeginExternalCommand() = 0;
  virtual void EndExternalCommand() = 0;
  // Prints `text` at the cursor with the print rules, then a line break.
  virtual void PrintLine(std::string_view text) = 0;
};

}  // namespace mirnovet
