// libFuzzer target: runs arbitrary command lines through the command
// interpreter, with drives A: and C: mapped inside a small tree and a
// headless screen; aborts if anything was made outside the tree.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "console/text_screen.h"
#include "fuzz_tree.h"
#include "platform/dos/command_interpreter.h"
#include "platform/drives/drives.h"
#include "support/headless_terminal.h"

namespace {

mirnovet::fuzzing::FuzzTree& Tree() {
  static mirnovet::fuzzing::FuzzTree tree;
  return tree;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  mirnovet::fuzzing::FuzzTree& tree = Tree();
  mirnovet::HeadlessTerminal terminal;
  mirnovet::TextScreen screen(terminal);
  mirnovet::Drives drives;
  drives.Map('A', tree.root());
  drives.Map('C', tree.root() + "/SUB");
  drives.SetCurrent('A', "");
  mirnovet::CommandInterpreter interpreter(drives, screen);
  interpreter.Run(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!tree.NothingOutside()) std::abort();
  // A redirection may have replaced or made a file: the next input starts
  // from the same tree.
  tree.Reset();
  return 0;
}
