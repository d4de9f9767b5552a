// The one way in which drives, the command interpreter, "dir", the ARC
// lister and the catalogue reach files: a host directory tree, an
// in-memory one for tests, or a read-only disk image all answer it.
//
// Paths are the file system's own, absolute and '/'-separated
// ("/disks/one/GAMES.ARC"); a drive is a FileSystem and the path of its
// root in it. Failures come back as error codes: an errno value, or
// kWriteProtectError for a volume that cannot be written at all.
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/byte_source.h"
#include "platform/base/dos_stamp.h"
#include "platform/files/listed_names.h"

namespace mirnovet {

// Every write to a write-protected volume fails with this code. It is no
// errno value, so that it never reads as a host's "Read-only file system".
inline constexpr int kWriteProtectError = 0x10000;

// The text a failure is reported with: the system's reason, or
// "Write protect error".
std::string DescribeFileError(int error);

enum class EntryKind : std::uint8_t {
  kRegular,
  kDirectory,
  kSymbolicLink,
  kFifo,
  kDevice,
  kOther,  // a socket, or anything else that is not a regular file
};

// What a look-up finds. `device` and `inode` together tell one file from
// another; `modified` changes whenever the entry's contents do.
struct EntryInfo {
  EntryKind kind = EntryKind::kOther;
  std::uint64_t size = 0;
  std::time_t mtime = 0;      // seconds
  std::int64_t modified = 0;  // a stamp of the last change (the host: mtime in ns)
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::uint64_t links = 1;
  // When the entry was made (the host: its birth time in ns), where the
  // volume keeps it; 0 where it does not. An inode number can be given
  // again to a file made after one deleted; this tells the two apart.
  std::int64_t born = 0;
  std::uint32_t permissions = 0;  // the rwx bits and the sticky bit (01000)
  // The user the entry belongs to (its uid); none where a volume keeps no
  // owners (a disk image).
  std::optional<std::uint32_t> owner;
  // The stamp a DOS volume holds for the entry (a disk image's), which
  // "dir" shows as it is: turned into time_t and back it would be an hour
  // off in a daylight-saving gap. None on the host.
  std::optional<DosStamp> dosStamp;

  bool SameFileAs(const EntryInfo& other) const {
    return device == other.device && inode == other.inode;
  }
};

// One entry of a directory listing: its name and what it leads to, links
// followed. A link that leads nowhere or round in a loop is listed as the
// link itself (kSymbolicLink).
struct DirectoryItem {
  std::string name;
  EntryInfo info;
};

// A file open for reading: the walker's ByteSource, and sequential reads.
class ReadHandle : public ByteSource {
 public:
  // What the open file is (fstat): a name swapped after a look-up and
  // before the open shows here. 0, or the error code. Opening does not
  // look by itself, so that a caller that need not know pays nothing.
  virtual int Look(EntryInfo& info) = 0;
  // Up to `buffer.size()` bytes from `offset`: the count, 0 at the end, or
  // -1 with the error code in `error`.
  virtual std::int64_t ReadUpTo(std::uint64_t offset, std::span<std::uint8_t> buffer,
                                int& error) = 0;
  // As ReadUpTo, but what has no offsets (a FIFO, a terminal) is never
  // read from where it stands: it fails with ESPIPE, unread.
  virtual std::int64_t ReadPositioned(std::uint64_t offset, std::span<std::uint8_t> buffer,
                                      int& error) {
    return ReadUpTo(offset, buffer, error);
  }
};

// A file open for writing. Nothing is cut on open: a file is emptied by
// writing it from the start and cutting it to what was written.
class WriteHandle {
 public:
  virtual ~WriteHandle() = default;
  // What the open file is now (fstat); 0, or the error code.
  virtual int Look(EntryInfo& info) = 0;
  // Writes all of `data` at the end of the file (kAppend) or at `offset`
  // (kAtOffset); a failure gives the code, with what was written before it
  // (`written` bytes) left in the file.
  virtual int Write(std::uint64_t offset, std::string_view data, std::size_t& written) = 0;
  int WriteAll(std::uint64_t offset, std::string_view data) {
    std::size_t written = 0;
    return Write(offset, data, written);
  }
  // Cuts the file to `size` bytes. EINVAL for what has no length (a FIFO).
  virtual int Truncate(std::uint64_t size) = 0;
  // Gives the open file the rwx bits `mode` (fchmod); ENOTSUP where a
  // volume keeps none.
  virtual int SetPermissions(std::uint32_t /*mode*/) { return ENOTSUP; }
  // Closes the file; a failure to write back shows here.
  virtual int Close() = 0;
  // The host descriptor, for the exit handlers' cutting back; -1 when the
  // file is no host file.
  virtual int HostDescriptor() const { return -1; }

  // An exclusive lock on the file for the writers that take it too (on the
  // host: flock), tried without waiting: 0, EWOULDBLOCK while another holds
  // it, or the error code. A file system without locks grants every lock.
  virtual int TryLock() { return 0; }
  virtual void Unlock() {}
  // Where the bytes of the last kAppend Write began, when they went in as
  // one run of bytes; nullopt when that is not known or another writer's
  // bytes came between them. Only a Write that failed is sure to know.
  virtual std::optional<std::uint64_t> LastAppendStart() const { return std::nullopt; }

  // A short note kept with the file itself that outlasts the program being
  // killed (on the host: an extended attribute), for a writer to say what
  // it is in the middle of. 0, or the error code: ENOTSUP where no note can
  // be kept, ENODATA from ReadNote when there is none.
  virtual int WriteNote(std::string_view /*text*/) { return ENOTSUP; }
  virtual int ReadNote(std::string& /*text*/) { return ENOTSUP; }
  virtual int ClearNote() { return ENOTSUP; }
};

enum class Creation : std::uint8_t {
  kMustExist,
  kCreate,  // made (mode 0666 less the umask, or `mode`) when missing
};

enum class Placement : std::uint8_t {
  kAtOffset,
  kAppend,  // every write goes at the end, whoever else writes there
};

// What a listing must tell of each entry beside its name and its kind.
enum class EntryDetail : std::uint8_t {
  kSizesAndTimes,  // each entry looked at (the host: a stat each)
  kKindsOnly,      // size and times may be left 0; the host takes the kind
                   // from the directory itself where it gives one
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // The entries of directory `path` ("." and ".." left out), in no order;
  // 0, or the code of why it cannot be read.
  virtual int ListDirectory(const std::string& path, std::vector<DirectoryItem>& items) = 0;
  // The same entries handed to `each` one at a time, so that a directory
  // of many entries need not be held twice over by a caller that keeps
  // them in a form of its own. Those before a failure have been handed on.
  // With kKindsOnly a directory that may be read but not searched fails
  // still, as with a look at every entry.
  virtual int ForEachEntry(const std::string& path,
                           const std::function<void(DirectoryItem&&)>& each,
                           EntryDetail detail = EntryDetail::kSizesAndTimes);
  // The entry `path` names, the last component not followed when it is a
  // link (lstat); with `follow`, what it leads to (stat).
  enum class Links : std::uint8_t { kKeep, kFollow };
  virtual int LookUp(const std::string& path, EntryInfo& info, Links links) = 0;
  // Opens a regular file for reading without ever waiting (a FIFO is not
  // waited on); the handle's Info tells what was opened. nullptr with the
  // code in `error` on failure.
  virtual std::unique_ptr<ReadHandle> OpenForReading(const std::string& path, int& error) = 0;
  // Opens for writing without ever waiting (a FIFO without a reader fails
  // with ENXIO). nullptr with the code in `error` on failure.
  virtual std::unique_ptr<WriteHandle> OpenForWriting(const std::string& path, Creation creation,
                                                      Placement placement, int& error,
                                                      std::uint32_t mode = 0666) = 0;
  // As OpenForWriting, for a file that is to be the program's own: a
  // symbolic link at the last component is never followed (ELOOP), and
  // `made` says whether this call created the file. What the name leads to
  // must still be checked on the handle (Look): a hard link, a FIFO with a
  // reader or a device can be opened.
  virtual std::unique_ptr<WriteHandle> OpenOwnForWriting(const std::string& path, Creation creation,
                                                         Placement placement, int& error,
                                                         bool& made, std::uint32_t mode = 0666);
  virtual int Remove(const std::string& path) = 0;
  // Whether a directory `path` may be entered (searched).
  virtual bool CanEnter(const std::string& path) = 0;
  // The bytes free on the volume that holds `path`; nullopt when unknown.
  virtual std::optional<std::uint64_t> BytesFree(const std::string& path) = 0;
  // The label of the volume whose root `path` is; nullopt when it has none.
  virtual std::optional<std::string> VolumeLabel(const std::string& path) = 0;
  // True for a volume that nothing can be written to: every create, write,
  // cut and delete fails with kWriteProtectError.
  virtual bool WriteProtected() const = 0;
  // True when its paths are the host's own, which the exit handlers may
  // remove on the way out.
  virtual bool HoldsHostPaths() const { return false; }
  // The user the program acts as (its effective uid), whose files are its
  // own; none where a volume keeps no owners.
  virtual std::optional<std::uint32_t> User() const { return std::nullopt; }
  // True when the names it lists are the volume's own DOS names, whose
  // bytes beyond ASCII are code page 437 letters and not UTF-8.
  virtual bool ListsDosNames() const { return false; }
  // Why the listing of directory `path` stops short of the whole directory
  // (a damaged volume: "directory's cluster chain is broken"); "" when it
  // is whole.
  virtual std::string ListingDamage(const std::string& path) {
    (void)path;
    return {};
  }

  // As OpenForReading, but a path whose last component is a symbolic link
  // is not opened: ELOOP. A file looked at without following links is then
  // the file opened, whatever a link put in its place leads to.
  virtual std::unique_ptr<ReadHandle> OpenForReadingNoLink(const std::string& path, int& error) {
    return OpenForReading(path, error);
  }

  // While a hold lasts (one disk's run) a file system may keep at hand what
  // it found: the directories it was asked about stay open, so that their
  // files are reached without walking their paths again, and the names a
  // listing found as regular files are remembered for ListedAsRegular.
  // Nothing is kept past the end of the last hold, so a directory replaced
  // between runs is found anew. Holds nest.
  virtual void BeginHold() {}
  virtual void EndHold() {}
  // True when a listing made during the current hold found `path` as a
  // regular file, itself and no link. That look is as old as the listing:
  // whoever opens the file on its word must not follow a link and must
  // look at what was opened.
  virtual bool ListedAsRegular(const std::string& /*path*/) { return false; }
  // The names the listing of directory `path` under way (or the last one)
  // read, each NUL-ended, in the order its items are handed on (with
  // names between them that are not), when the file system keeps them for
  // a hold; a caller may then point into them rather than copy them.
  virtual std::shared_ptr<const ListedNames> ListedNamesOf(const std::string& /*path*/) {
    return nullptr;
  }
};

// A hold on one file system for as long as it lives.
class FileSystemHold {
 public:
  explicit FileSystemHold(FileSystem& files) : files_(files) { files_.BeginHold(); }
  ~FileSystemHold() { files_.EndHold(); }
  FileSystemHold(const FileSystemHold&) = delete;
  FileSystemHold& operator=(const FileSystemHold&) = delete;

 private:
  FileSystem& files_;
};

// `dir` and `name` joined by one '/'.
std::string JoinPath(const std::string& dir, std::string_view name);

}  // namespace mirnovet
