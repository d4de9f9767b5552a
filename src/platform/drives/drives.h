// The emulated DOS drives: which directory of which file system each letter
// stands for (a host directory today), the volume labels, the current drive
// and each drive's current directory, and the resolution of DOS paths into
// paths of that file system. The host process's working directory is never
// changed.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/drives/disk.h"
#include "platform/files/file_system.h"
#include "platform/files/short_names.h"

namespace mirnovet {

// A DOS path resolved to the drive's file system.
struct ResolvedPath {
  char drive = 'C';
  FileSystem* files = nullptr;          // the drive's file system
  std::string hostPath;                 // absolute path in `files` (a host path on the host)
  std::vector<std::string> components;  // names below the drive root
  // What the path names (links followed), when the lookup saw it.
  std::optional<EntryKind> kind;
  // The components joined by '\' (no leading '\'; "" at the root).
  std::string DosDirectory() const;
};

enum class ResolveMode {
  kExisting,  // every component must exist
  kCreate,    // the last component may be missing; it then keeps its name as written
};

// How fresh the look at the last component of a path must be.
enum class Freshness : std::uint8_t {
  kLookNow,
  // A listing of its directory made during the current hold will do when
  // it found a regular file there: the caller opens it without following
  // a link and looks at what it opened.
  kListingWillDo,
};

class Drives {
 public:
  static constexpr std::size_t kMaxDirectoryLength = 63;  // the 64-byte buffer, NUL included

  // No drive mapped; the current drive is C at its root. For tests.
  Drives() = default;
  // The program's drives: MIRNOVET_DRIVE_<L> (a directory or a disk
  // image), MIRNOVET_LABEL_<L>, C: is "/" unless set, and the current drive
  // and directory from the host's working directory. `driveA`, when given,
  // is the disk in A: in place of MIRNOVET_DRIVE_A (and A: is then never
  // the current drive: its disks come and go). With `refused` given, a
  // variable that names neither a directory nor an image leaves its drive
  // unmapped and the first such is described there; without it, the
  // directory is mapped whatever it is. `changerInA` leaves A: to a disk
  // changer that puts its first disk in afterwards, also without `driveA`.
  static Drives FromEnvironment(const Disk* driveA = nullptr, std::string* refused = nullptr,
                                bool changerInA = false);

  // Maps a letter (either case) onto a host directory; "" unmaps it.
  void Map(char letter, std::string hostDir);
  // Maps a letter onto the directory `root` of `files`, which must outlive
  // the mapping.
  void Map(char letter, FileSystem& files, std::string root);
  void SetLabel(char letter, std::string label);
  // A label that every disk put in the drive gets in place of its own; ""
  // lets each disk bring its own again.
  void FixLabel(char letter, std::string label);
  // Puts `disk` in drive `letter`: it is mapped onto the disk's root, at the
  // root, with the disk's label (unless one is fixed) and name.
  void Insert(char letter, const Disk& disk);
  // Takes the disk out: the drive is there but not ready.
  void Eject(char letter);
  // A drive that is there but holds no disk.
  bool IsEmpty(char letter) const;
  // The file name of the disk in the drive when it was put in as a Disk;
  // "" otherwise.
  const std::string& DiskName(char letter) const;
  // Which putting-in of a disk the drive holds: each Insert gives a new
  // number, so that a disk put in after another is told from it even when
  // both have the same name and file system. 0 for a drive never given one.
  std::uint64_t DiskInsertion(char letter) const;
  // Makes `letter` the current drive with `directory` (host names joined by
  // '\', no leading '\') as its current directory, unchecked. For tests and
  // start-up.
  void SetCurrent(char letter, std::string directory);

  bool IsMapped(char letter) const;
  const std::string& HostRoot(char letter) const;  // "" when unmapped
  FileSystem* Files(char letter) const;            // nullptr when unmapped
  // The label from MIRNOVET_LABEL_<L> or the file system; nullopt: no label.
  std::optional<std::string> Label(char letter) const;

  char CurrentDrive() const { return current_; }  // always upper case
  // The current directory of `letter` below its root ("" at the root).
  const std::string& CurrentDirectory(char letter) const;

  // Makes a mapped drive current; an unmapped letter changes nothing and
  // gives false.
  bool SelectDrive(char letter);
  // DOS chdir: makes the directory that `dosPath` names (an optional "L:"
  // picks the drive, else the current drive) the current directory of that
  // drive. The current drive does not change. False, and nothing changes,
  // when the path is empty, names no directory that can be entered, or is
  // longer than kMaxDirectoryLength in the names "dir" shows.
  bool ChangeDirectory(std::string_view dosPath);

  // The components of a resolved path in the 8.3 names that "dir" shows
  // and that name them alone, joined by '\' ("" at the root). This, not the
  // host path, is what DOS's length limit counts.
  std::string ShortDirectory(const ResolvedPath& resolved) const;

  // The drive a DOS path names: its "L:" upper-cased, else the current drive.
  // '\0' when the character before the colon is not a letter.
  char DriveOf(std::string_view dosPath) const;
  // Resolves a DOS path on a mapped drive; nullopt when the drive is not
  // mapped or a component is not found. '..' never leaves the drive root.
  std::optional<ResolvedPath> Resolve(std::string_view dosPath,
                                      ResolveMode mode = ResolveMode::kExisting,
                                      Freshness freshness = Freshness::kLookNow) const;

 private:
  struct Drive {
    FileSystem* files = nullptr;
    std::string hostRoot;
    std::string currentDirectory;
    std::optional<std::string> label;
    std::optional<std::string> fixedLabel;
    std::shared_ptr<FileSystem> disk;  // what keeps an inserted disk's file system
    std::string diskName;
    std::uint64_t insertion = 0;
    bool empty = false;
  };
  // Listings of the directories searched lately, for the case-insensitive
  // and alias lookups: a run over 20,000 archives looks up each one.
  struct CachedListing;
  Drive& At(char letter) { return drives_[static_cast<std::size_t>(letter - 'A')]; }
  const Drive& At(char letter) const { return drives_[static_cast<std::size_t>(letter - 'A')]; }
  // How FindEntry may take a name: `exactMissed` when the exact name was
  // just looked up and not found; `listingWillDo` when a regular file that
  // a listing of the hold found needs no look of its own.
  struct FindHints {
    bool exactMissed = false;
    bool listingWillDo = false;
  };
  std::optional<std::string> FindEntry(FileSystem& files, const std::string& hostDir,
                                       std::string_view name, FindHints hints) const;
  enum class Exactly { kFound, kMissing, kNotTried };
  static Exactly ResolveExactly(const std::vector<std::string_view>& parts, std::size_t last,
                                std::string& hostDir, Freshness freshness, ResolvedPath& resolved);
  enum class Listing { kCached, kFresh };
  // The listing of `hostDir` from the cache, read again when kFresh is asked
  // for or the directory changed; nullptr when it cannot be read.
  const CachedListing* CachedListingOf(FileSystem& files, const std::string& hostDir,
                                       Listing wanted) const;
  // `changing`, when not '\0', is a drive whose disks change: the working
  // directory is never looked for there, so that the catalogue path does
  // not follow a disk out of the drive.
  void StartInWorkingDirectory(char changing);
  std::string StartDirectory(char letter, std::string_view below) const;

  std::array<Drive, 26> drives_{};
  char current_ = 'C';
  std::uint64_t insertions_ = 0;
  mutable std::vector<std::shared_ptr<CachedListing>> listings_;
};

// A hold (see FileSystem::BeginHold) on the file system of every mapped
// drive, for as long as it lives: one disk's run.
class DrivesHold {
 public:
  explicit DrivesHold(const Drives& drives);
  ~DrivesHold();
  DrivesHold(const DrivesHold&) = delete;
  DrivesHold& operator=(const DrivesHold&) = delete;

 private:
  std::vector<FileSystem*> held_;
};

// Upper-cases a drive letter; '\0' when `c` is not a letter.
char DriveLetter(char c);

}  // namespace mirnovet
