// The program-wide state that every operation works on: the TextScreen, the
// Settings, the ModeIndicator, the one MenuTable and the path being entered,
// with the drives and the command interpreter that stand for DOS. A test
// makes a fresh App for every case.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "console/text_screen.h"
#include "platform/archives/archive_formats.h"
#include "platform/archives/member_checks.h"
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

class FileSystem;

// The directory a stored path named when it was tested and accepted: its
// drive's file system then, and the directory's identity there. A path
// stored as text (an alias, an upper-case form) can come to name another
// directory; this tells. `disk` is the name of the disk the drive held, so
// that a path on a drive whose disks change is taken anew on every disk.
struct ChosenDirectory {
  enum class By : std::uint8_t { kSetup, kStartUp };
  By by = By::kSetup;
  const FileSystem* files = nullptr;
  std::string disk;
  std::uint64_t insertion = 0;  // Drives::DiskInsertion when it was chosen
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::int64_t born = 0;  // 0 where the volume does not say
};

// One for each path of the Settings; none where nothing was tested (the
// default archive path, Settings a test or a batch run sets itself).
struct ChosenDirectories {
  std::optional<ChosenDirectory> archive;
  std::optional<ChosenDirectory> catalogue;
  std::optional<ChosenDirectory> temporary;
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

class ArchiveLedger;

// With --db, what becomes of a disk recorded whole and unchanged.
enum class RecordedDisks : std::uint8_t {
  kPassBy,          // not catalogued again
  kCatalogueAgain,  // --again: catalogued anew, its rows replaced
};

struct App {
  App(TextScreen& textScreen, Drives& driveMap, CommandInterpreter& commandInterpreter)
      : screen(textScreen), drives(driveMap), interpreter(commandInterpreter) {}

  TextScreen& screen;
  Drives& drives;
  CommandInterpreter& interpreter;

  Settings settings;
  ChosenDirectories chosen;  // beside the Settings' paths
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
  // What a run asks of each archive's members (--test, --nested).
  MemberChecks memberChecks;
  // --db: where each disk catalogued is recorded too; owned by the top of
  // the program.
  ArchiveLedger* ledger = nullptr;
  RecordedDisks recordedDisks = RecordedDisks::kPassBy;
};

}  // namespace mirnovet
