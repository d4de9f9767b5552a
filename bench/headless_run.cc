// The cataloguing run through the program's real code path, without a
// terminal: start-up, the main menu, Go, the closing menu's Quit and the
// quit confirmation, over the real drives, command interpreter, dir, ARC
// lister, temporary files and catalogue file.
//
// Usage: mirnovet_bench_headless [--formats LIST] ARCHIVE_DIR WORK_DIR
// Drive A: is ARCHIVE_DIR, a directory or a disk image; C: is "/" and its
// current directory WORK_DIR, so
// that the catalogue and the temporary files go there as they do when the
// program is started in WORK_DIR.
#include <cstdio>
#include <exception>
#include <string>

#include "platform/archives/archive_formats.h"
#include "platform/dos/command_interpreter.h"
#include "platform/drives/disk.h"
#include "platform/drives/drives.h"
#include "platform/process/exit_cleanup.h"
#include "screen/app.h"
#include "shell/main_menu.h"
#include "shell/startup.h"
#include "support/headless_terminal.h"

namespace {

// "/tmp/bench/scratch" as drive C:'s current directory: "tmp\bench\scratch".
std::string DosDirectory(const std::string& hostDir) {
  std::string directory;
  const std::size_t first = hostDir.find_first_not_of('/');
  if (first == std::string::npos) return directory;  // "/": the root
  for (const char c : hostDir.substr(first)) {
    directory += c == '/' ? '\\' : c;
  }
  while (!directory.empty() && directory.back() == '\\') directory.pop_back();
  return directory;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace mirnovet;
  ArchiveFormats formats;
  std::string wrongFormats;
  if (argc == 5 && std::string(argv[1]) == "--formats") {
    if (!ParseArchiveFormats(argv[2], formats, wrongFormats)) {
      std::fprintf(stderr, "%s\n", wrongFormats.c_str());
      return 2;
    }
    argc -= 2;
    argv += 2;
  }
  if (argc != 3 || argv[2][0] != '/') {
    std::fprintf(stderr, "usage: %s [--formats LIST] ARCHIVE_DIR ABSOLUTE_WORK_DIR\n", argv[0]);
    return 2;
  }
  HeadlessTerminal terminal;
  TextScreen screen{terminal};
  Drives drives;
  std::string refused;
  const std::optional<Disk> disk = OpenDisk(argv[1], refused);
  if (!disk) {
    std::fprintf(stderr, "%s: %s\n", argv[1], refused.c_str());
    return 2;
  }
  drives.Insert('A', *disk);
  drives.Map('C', "/");
  drives.SetCurrent('C', DosDirectory(argv[2]));
  CommandInterpreter interpreter{drives, screen};
  interpreter.SetArchiveFormats(formats);
  App app{screen, drives, interpreter};
  app.formats = formats;
  // The program's own signal set-up, as the real binary makes it.
  InstallExitHandlers();
  app.catalogueWrites = InterruptedWrite::kExitHandlersCutBack;
  // Go; Quit at the closing menu; Quit and Yes at the main menu.
  terminal.TypeKeys({"G", "Q", "Q", "Y"});
  try {
    StartUp(app);
    const int status = MainMenu(app);
    if (terminal.KeysLeft() != 0) {
      std::fprintf(stderr, "the run did not take all its keys\n");
      return 1;
    }
    return status;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    for (int row = 1; row <= kScreenRows; ++row)
      std::fprintf(stderr, "%s\n", screen.RowText(row).c_str());
    return 1;
  }
}
