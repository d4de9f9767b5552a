// The three disks of the cataloguing run's fault tests — A: the archives,
// C: the catalogue's, T: the temporary one — on real files or in memory,
// with the faults that both can act out: a disk that fills up, a disk that
// is read-only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "screen/app.h"
#include "support/faults_disk.h"

namespace mirnovet::testing {

enum class DiskFault : std::uint8_t {
  kFull,      // the disk holds the size given, then ENOSPC
  kReadOnly,  // a read-only file system: EROFS
};

// What a run left, read where the faults held.
struct FaultRun {
  bool skipped = false;  // the faults could not be acted out here
  OneKeyRunResult result;
  std::optional<std::string> catalogue;     // C:\CATALOG.TXT, when a regular file
  std::vector<std::string> temporaryFiles;  // everything on T:, sorted
};

// Drives are 'A', 'C' and 'T'; paths are relative to the drive's root,
// with '/' between components ("temp0.$$$/in").
class FaultDisks {
 public:
  virtual ~FaultDisks() = default;

  virtual void WriteFile(char drive, const std::string& path, const std::string& bytes) = 0;
  virtual void MakeDirectory(char drive, const std::string& path) = 0;
  virtual void MakeFifo(char drive, const std::string& path) = 0;
  // 0, or the errno value of the failure.
  virtual int Remove(char drive, const std::string& path) = 0;
  // The file's bytes, or nullopt when no regular file is there.
  virtual std::optional<std::string> ReadFile(char drive, const std::string& path) const = 0;
  virtual bool Exists(char drive, const std::string& path) const = 0;
  // The fault holds on `drive` from the next run on; a full disk holds
  // `kilobytes` (what is on it already included).
  virtual void SetFault(char drive, DiskFault fault, int kilobytes = 64) = 0;
  // One run with `settings` (drive A: labelled FAULTS); `failing` says
  // whether it should stop at a failure or reach the closing menu.
  virtual FaultRun Run(
      const Settings& settings, bool failing,
      const std::function<void(int)>& beforeArchive = [](int) {}) = 0;
};

// The disks on real files: directories of a temporary tree. A fault is a
// small tmpfs mounted over the drive's directory, with what it held copied
// in, in a private mount namespace of a child process that makes the run
// (for a user other than root, inside a user namespace of its own); where
// the kernel allows no such namespace a run with faults is skipped.
std::unique_ptr<FaultDisks> MakeHostFaultDisks();
// The disks in memory (MemoryFileSystem); every fault can be had.
std::unique_ptr<FaultDisks> MakeMemoryFaultDisks();

// A kind of disks, as the parameter of a test over both.
struct FaultDisksKind {
  const char* name;
  std::unique_ptr<FaultDisks> (*make)();
};

inline void PrintTo(const FaultDisksKind& kind, std::ostream* out) {
  *out << kind.name;
}

}  // namespace mirnovet::testing
