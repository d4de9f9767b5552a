// The catalogue file: one archive's lines are appended in one write, so the
// file always ends in whole lines, and a failed write is taken back out.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "catalogue/catalogue_line.h"
#include "catalogue/write_note.h"
#include "platform/files/file_system.h"
#include "platform/process/exit_cleanup.h"

namespace mirnovet {

// Why a catalogue is not used: a FIFO or a device, a symbolic link (never
// followed), a file with a second name.
inline constexpr std::string_view kNotRegularFile = "not a regular file";
inline constexpr std::string_view kSymbolicLinkFile = "a symbolic link, which is never followed";
inline constexpr std::string_view kHardLinkedFile = "a file with other names (hard links)";
// A catalogue in a sticky directory that others may write (/tmp) is used
// only when it belongs to the user or to the directory's owner, as the
// kernel's protected_regular would have it, whether or not that is on.
inline constexpr std::string_view kOtherUsersCatalogue =
    "another user's file in a shared directory, never used";
// A file of the kernel's (/proc, /sys): a write there is an order to it.
inline constexpr std::string_view kKernelFile =
    "a file of the kernel's (/proc, /sys), never written";
inline constexpr std::string_view kReplacedDuringRun = "replaced during the run";
inline constexpr std::string_view kDeletedDuringRun = "deleted during the run";

// A lock patience without end: the lock is waited for as long as another
// program holds it, which it can only while it lives (the lock goes with
// its last descriptor).
inline constexpr std::chrono::milliseconds kWaitWhileHeld = std::chrono::milliseconds::max();

// Called once each time a writer finds the lock held and begins to wait.
using LockWaitNotice = std::function<void()>;

// Use: Open once per archive, AppendLine for each of its entries, Close.
// Nothing reaches the file before Close. Bytes already in the file are never
// changed. A run calls MendCatalogueEnd first, so that its lines never run
// on from an unfinished last line.
class CatalogueFile {
 public:
  // `interruptedWrite` says how a write is kept whole against a signal that
  // ends the program; kExitHandlersCutBack is for a program that has
  // installed the exit handlers.
  // `lockPatience` is how long a write waits for another writer's lock.
  explicit CatalogueFile(InterruptedWrite interruptedWrite,
                         std::chrono::milliseconds lockPatience = std::chrono::seconds(5));
  CatalogueFile(const CatalogueFile&) = delete;
  CatalogueFile& operator=(const CatalogueFile&) = delete;
  // `notice` is told whenever a write begins to wait for the lock.
  void NoticeLockWait(LockWaitNotice notice) { lockWaitNotice_ = std::move(notice); }
  // Closes the file without writing the lines not yet written by Close.
  ~CatalogueFile();

  // Which file was written, and how long it was then, so that a later Open
  // can tell whether the name still leads to it. A file deleted and made
  // anew may get the same inode, but not the lines it had.
  struct Identity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
  };

  // Opens `path` in `files` for appending, creating it (mode 0644 less the umask)
  // if it does not exist. With `expected`, the file must be that one still:
  // one deleted or put in its place since (a symbolic link too) is not
  // used. Anything but a regular file with one name (a FIFO, a device, a
  // symbolic link, a hard link), and another user's file in a shared sticky
  // directory, is refused without waiting on it, following it or reading
  // it; a file this call made and then refused is removed again. A file
  // still open is closed first, its lines dropped. On failure returns false
  // with the reason in `error`.
  bool Open(FileSystem& files, const std::string& path, std::string& error,
            const std::optional<Identity>& expected = std::nullopt);
  bool IsOpen() const { return file_ != nullptr; }
  // The open file, or after a Close that wrote everything, the file closed.
  Identity identity() const { return identity_; }

  // An archive's lines are collected up to this much and then written, under
  // the file's lock until Close; a failure of any part takes them all out.
  static constexpr std::size_t kWriteChunk = std::size_t{256} << 10;

  // Collects `text` and a CR LF for Close; `text` should hold no line end.
  void AppendLine(std::string_view text);
  // Collects the catalogue line of `record` and a CR LF.
  void AppendRecord(const CatalogRecord& record);

  // Writes the collected lines at the end of the file in one write, under
  // the file's lock, and closes it. Before a write that a kill could cut,
  // a note kept with the file (WriteHandle::WriteNote) says where the
  // archive's write began and each place a kill could leave the end, with
  // a hash of the bytes up to there; once the archive is whole the note
  // goes. When writing fails (full disk, file size limit, I/O error) only
  // the bytes of this archive are cut back out: lines another program
  // appended since the file was opened stay. False comes back with the
  // system's reason in `error`. True when nothing was open.
  bool Close(std::string& error);

 private:
  class TerminationSignalsHeld;
  // An archive's lines on their way into the file, from its first write to
  // Close: the lock is held and a signal's cutting back armed.
  struct Writing {
    std::uint64_t end = 0;               // the file's end under the lock
    std::optional<std::uint64_t> start;  // where the first part went
    std::uint64_t written = 0;           // bytes of the parts written
    bool interleaved = false;            // another's bytes came between
    WriteHash hash;                      // of the parts written
    WriteHash hashAfter;                 // with the part being written
    bool noted = false;                  // a note of the write is on the file
    bool notesFail = false;              // the file keeps no notes
    bool handlersCutBack = false;
    std::unique_ptr<TerminationSignalsHeld> held;
  };

  bool WritePending(std::string& error);
  void WritePart();
  bool BeginWriting(std::string& error);
  bool WriteCollected(std::string& error);
  // Whether more of the archive's parts follow the one being written.
  enum class Part : std::uint8_t { kMoreFollow, kLast };
  // Notes where a kill could leave the file in the write of `data` after
  // the parts written, when it could cut it.
  void NoteWrite(std::string_view data, Part part);
  void NoteShortWrite(std::string_view written);
  // Puts the note with the file, or where the file system keeps none,
  // in a record beside it (see note_beside.h).
  void PutNote(const WriteNote& note);
  EntryInfo Owner() const;
  // `whole`: the file ends in whole lines again, and the note can go.
  void EndWriting(int failure, bool whole = true);
  // True when the file ends as before the write (or another's lines make
  // that moot); false when bytes of the write that should go stayed.
  bool TakeBack(std::size_t written, std::string& error);
  void Abandon();

  InterruptedWrite interruptedWrite_;
  std::chrono::milliseconds lockPatience_;
  LockWaitNotice lockWaitNotice_;
  std::unique_ptr<WriteHandle> file_;
  FileSystem* files_ = nullptr;  // the open file's, and its path
  std::string path_;
  bool notesBeside_ = false;  // its file system keeps no notes with it
  Identity identity_;
  std::string pending_;
  std::optional<Writing> writing_;
  std::string failure_;  // of a part written before Close
};

// Makes the catalogue at `path` in `files` end in a line end before a run appends
// to it. Signals cannot cut an archive's write short, but SIGKILL can. The
// file is taken back to where a killed write began only when the note the
// writer left (see Close) proves its end that write's own: it ends at a
// place the note names and its bytes from the write's start hash as noted.
// So an archive's lines are whole or absent. Any other unfinished last
// line (a note typed by hand, one ended by LF alone, a file whose system
// keeps no notes) is kept and ended with CR LF, and a note whose write
// never began is dropped. A missing file is left missing, and a file Open
// would refuse is not read. False, with the system's reason in `error`,
// when the file cannot be mended.
//
// The end is looked at under the file's lock, waited for as a write waits
// for it (`lockPatience`, `notice`); "locked by another program" when it is
// not given.
bool MendCatalogueEnd(FileSystem& files, const std::string& path, std::string& error,
                      std::chrono::milliseconds lockPatience = std::chrono::seconds(5),
                      const LockWaitNotice& notice = {});

}  // namespace mirnovet
