// The catalogue file: one archive's lines are appended in one write, so the
// file always ends in whole lines, and a failed write is taken back out.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "catalogue/listing_parser.h"
#include "platform/files/file_system.h"
#include "platform/process/exit_cleanup.h"

namespace mirnovet {

// Why a catalogue is not used: a FIFO or a device, a symbolic link (never
// followed), a file with a second name.
inline constexpr std::string_view kNotRegularFile = "not a regular file";
inline constexpr std::string_view kSymbolicLinkFile = "a symbolic link, which is never followed";
inline constexpr std::string_view kHardLinkedFile = "a file with other names (hard links)";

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
  // one deleted or put in its place since is not used. Anything but a
  // regular file with one name (a FIFO, a device, a symbolic link, a hard
  // link) is refused without waiting on it or following it. A file still
  // open is closed first, its lines dropped. On failure returns false with
  // the reason in `error`.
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
  // the file's lock, and closes it. When writing fails (full disk, file
  // size limit, I/O error) only the bytes of this write are cut back out:
  // lines another program appended since the file was opened stay. False
  // comes back with the system's reason in `error`. True when nothing was
  // open.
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
    bool handlersCutBack = false;
    std::unique_ptr<TerminationSignalsHeld> held;
  };

  bool WritePending(std::string& error);
  void WritePart();
  bool BeginWriting(std::string& error);
  bool WriteCollected(std::string& error);
  void EndWriting(int failure);
  void TakeBack(std::size_t written, std::string& error);
  void Abandon();

  InterruptedWrite interruptedWrite_;
  std::chrono::milliseconds lockPatience_;
  std::unique_ptr<WriteHandle> file_;
  Identity identity_;
  std::string pending_;
  std::optional<Writing> writing_;
  std::string failure_;  // of a part written before Close
};

// Makes the catalogue at `path` in `files` end in a line end before a run appends
// to it. Signals cannot cut an archive's write short, but SIGKILL can: Linux
// stops a killed write at a page boundary of the file. A file that ends at a
// multiple of 4096 bytes, after a CR LF, in a piece shorter than a catalogue
// line that could begin one, holds such a cut-off line, and the piece is
// removed. Any other unfinished last line (a file edited by hand) is kept
// and ended with CR LF. A missing file is left missing. False, with the
// system's reason in `error`, when the file cannot be mended.
//
// Another writer's lines part written can look the same, so the end is
// looked at under the file's lock, waited for as a write waits for it
// (`lockPatience`); "locked by another program" when it is not given.
bool MendCatalogueEnd(FileSystem& files, const std::string& path, std::string& error,
                      std::chrono::milliseconds lockPatience = std::chrono::seconds(5));

}  // namespace mirnovet
