// A file system held in memory, for tests: a tree built by hand that can
// act out, on request, what real disks do to a program — a disk that fills
// up, a directory that cannot be written or read, a file that may not be
// opened, too many open files, a read that fails, an entry swapped for
// another mid-run — without root, mounts or real files.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/files/file_system.h"

namespace mirnovet {

class MemoryFileSystem : public FileSystem {
 public:
  // The moments at which a fault can strike and the hook is called.
  enum class Operation : std::uint8_t {
    kList,
    kLookUp,
    kOpenForReading,
    kRead,
    kOpenForWriting,  // also the creation of a missing file
    kWrite,
    kTruncate,
    kRemove,
    kMade,  // just after a missing file was made by an open for writing
  };
  // Called at each operation before it acts, with the path it acts on; it
  // may change the tree (swap an entry, delete it) or hold the caller.
  using Hook = std::function<void(Operation, const std::string& path)>;

  // A tree that holds only the empty root "/".
  MemoryFileSystem();
  ~MemoryFileSystem() override;
  // A test starts a disk afresh by moving an empty one over it; no file
  // may be open then.
  MemoryFileSystem(MemoryFileSystem&&) = default;
  MemoryFileSystem& operator=(MemoryFileSystem&&) = default;

  // Building and reading the tree. Paths are absolute; missing parent
  // directories are made. WriteFile puts a new file (a new inode) in the
  // place of whatever was there, as a rename over it would.
  void MakeDirectory(const std::string& path);
  void WriteFile(const std::string& path, std::string contents);
  void MakeFifo(const std::string& path);
  void MakeSymbolicLink(const std::string& path, const std::string& target);
  // A second name `path` for the file `existing` names, as link(2) makes.
  void MakeHardLink(const std::string& path, const std::string& existing);
  // Holds the lock of the file at `path` as another writer would, or lets
  // it go; a run's TryLock meanwhile gets EWOULDBLOCK.
  void HoldLock(const std::string& path, bool held);
  // The rwx bits and the sticky bit (01000).
  void SetPermissions(const std::string& path, std::uint32_t permissions);
  // Who owns the entry at `path`; entries are made as the user's own.
  void SetOwner(const std::string& path, std::uint32_t owner);
  // The user the program acts as (1000 unless set).
  void SetUser(std::uint32_t user) { user_ = user; }
  // The inode number the next entry made gets, and those after it count on
  // from there: a test can have a new file take the number of one deleted.
  void SetNextInode(std::uint64_t inode) { nextInode_ = inode; }
  // Whether files keep the notes of WriteHandle::WriteNote (they do unless
  // told); without, every note fails with ENOTSUP.
  void SetNotesKept(bool kept) { notesKept_ = kept; }
  // The note kept with the file at `path`, if any.
  std::optional<std::string> NoteOf(const std::string& path) const;
  // The time that new and changed files get (seconds since 1970).
  void SetClock(std::time_t now) { now_ = now; }
  std::optional<std::string> ReadFile(const std::string& path) const;
  bool Exists(const std::string& path) const;
  // Paths of all entries, sorted: for checking that nothing was left behind.
  std::vector<std::string> AllPaths() const;

  // Faults. Fail makes `operation` on `path`, or on anything below it when
  // it is a directory, fail with `error` (an errno value) from now on; error
  // 0 takes the fault back. A fault of kOpenForWriting on a directory also
  // stops its files being made or removed (a read-only directory: EROFS; a
  // directory without write permission: EACCES).
  void Fail(const std::string& path, Operation operation, int error);
  // The volume holds `bytes` of file contents in all: a write that would go
  // past it writes what fits and fails with ENOSPC.
  void SetCapacity(std::optional<std::uint64_t> bytes) { capacity_ = bytes; }
  void SetWriteProtected(bool writeProtected) { writeProtected_ = writeProtected; }
  void SetLabel(std::optional<std::string> label) { label_ = std::move(label); }
  void SetHook(Hook hook) { hook_ = std::move(hook); }

  int ListDirectory(const std::string& path, std::vector<DirectoryItem>& items) override;
  int LookUp(const std::string& path, EntryInfo& info, Links links) override;
  std::unique_ptr<ReadHandle> OpenForReading(const std::string& path, int& error) override;
  std::unique_ptr<ReadHandle> OpenForReadingNoLink(const std::string& path, int& error) override;
  std::unique_ptr<WriteHandle> OpenForWriting(const std::string& path, Creation creation,
                                              Placement placement, int& error,
                                              std::uint32_t mode = 0666) override;
  std::unique_ptr<WriteHandle> OpenOwnForWriting(const std::string& path, Creation creation,
                                                 Placement placement, int& error, bool& made,
                                                 std::uint32_t mode = 0666) override;
  int Remove(const std::string& path) override;
  bool CanEnter(const std::string& path) override;
  std::optional<std::uint64_t> BytesFree(const std::string& path) override;
  std::optional<std::string> VolumeLabel(const std::string& path) override;
  bool WriteProtected() const override { return writeProtected_; }
  std::optional<std::uint32_t> User() const override { return user_; }

  struct Node;

 private:
  class Reader;
  class Writer;
  friend class Reader;
  friend class Writer;

  // The fault set for `operation` on `path` or a directory above it; 0.
  int FaultOf(Operation operation, const std::string& path) const;
  // Calls the hook, then gives the fault that strikes; 0 when none.
  int Enter(Operation operation, const std::string& path);
  std::shared_ptr<Node> Find(const std::string& path) const;
  // Opening for writing; with Links::kKeep a link at the last component is
  // refused (ELOOP). `made` says whether the file was created.
  std::unique_ptr<WriteHandle> Open(const std::string& path, Creation creation, Placement placement,
                                    int& error, std::uint32_t mode, Links links, bool& made);
  std::unique_ptr<ReadHandle> OpenReading(const std::string& path, Links links, int& error);
  // Follows symbolic links from `path`; nullptr with ENOENT or ELOOP.
  std::shared_ptr<Node> Resolve(const std::string& path, int& error) const;
  std::shared_ptr<Node> Put(const std::string& path, std::shared_ptr<Node> node);
  // Puts `node` at `path` as one more name of it; what stood there loses one.
  void Link(const std::string& path, std::shared_ptr<Node> node);
  void Touch(Node& node);
  void TouchParentOf(const std::string& path);
  // Grows `node` to hold `data` at `offset`, within the capacity.
  int WriteInto(Node& node, std::uint64_t offset, std::string_view data, std::size_t& written);
  std::uint64_t Used() const;

  std::map<std::string, std::shared_ptr<Node>> nodes_;
  std::map<std::pair<std::string, Operation>, int> faults_;
  std::optional<std::uint64_t> capacity_;
  bool writeProtected_ = false;
  std::optional<std::string> label_;
  Hook hook_;
  std::time_t now_ = 668'182'042;  // 03-05-91 14:07:22 UTC
  std::int64_t changes_ = 0;
  std::uint64_t device_;
  std::uint64_t nextInode_ = 1;
  std::uint32_t user_ = 1000;
  bool notesKept_ = true;
};

}  // namespace mirnovet
