// The program-wide state that every operation works on: the TextScreen, the
// Settings, the ModeIndicator, the one MenuTable and the path being entered,
// with the drives and the command interpreter that stand for DOS. A test
// makes a fresh App for every case.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "console/text_screen.h"
#include "platform/archives/archive_formats.h"
#include "platform/process/exit_cleanup.h"

namespace mirnovet {

class Drives;
class CommandInterpreter;
class DiskChanger;

inline constexpr std::uint8_t NormalAttribute = 7;
inline constexpr std::uint8_t HighlightAttribute = 112;
inline constexpr std::uint8_t BlinkBit = 128;

struct Settings {
  std::string archivePath;
  std::string catalogPath;
  std::string temporaryPath;
  std::string catalogFileName;
};

struct ModeIndicator {
  std::string word;
  bool blinking = false;
};

struct MenuItem {
  std::string name;
  std::string description;
  int startColumn = 1;
};

struct MenuTable {
  static constexpr int kSlots = 7;
  std::array<MenuItem, kSlots> items;
  int count = 0;
  int selection = 1;
  int highlighted = 1;

  // Slots are numbered from 1.
  MenuItem& Item(int number) { return items[number - 1]; }
  const MenuItem& Item(int number) const { return items[number - 1]; }
};

struct App {
  App(TextScreen& textScreen, Drives& driveMap, CommandInterpreter& commandInterpreter)
      : screen(textScreen), drives(driveMap), interpreter(commandInterpreter) {}

  TextScreen& screen;
  Drives& drives;
  CommandInterpreter& interpreter;

  Settings settings;
  ModeIndicator mode;
  MenuTable menu;
  std::string pathEntry;  // PathEntry: the drive and path being entered in Setup
  // How the catalogue's writes are kept whole against a signal: the program,
  // which has installed the exit handlers, lets them cut a write back.
  InterruptedWrite catalogueWrites = InterruptedWrite::kHoldSignals;
  // The drive given a stack of disks, when there is one: Continue after a
  // run on it puts the next disk in. Owned by the top of the program.
  DiskChanger* changer = nullptr;
  // Which archives a run catalogues (--formats): *.ARC alone by default.
  ArchiveFormats formats;
};

}  // namespace mirnovet
