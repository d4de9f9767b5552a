// Appends one archive's catalogue lines with a single write and takes a
// failed write back out with ftruncate.
#include "catalogue/catalogue_file.h"

#include <signal.h>
#include <sys/vfs.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstring>
#include <optional>
#include <string>
#include <thread>

#include "catalogue/note_beside.h"
#include "catalogue/write_note.h"
#include "platform/process/exit_cleanup.h"
#include "platform/process/signals_held.h"
#include "platform/process/write_all.h"

namespace mirnovet {
namespace {

// Holds back, while it lives, the signals that would end the program by
// default, so that neither the write nor the cutting back after a failed
// one is left half done. SIGKILL cannot be held back; one write of a small
// buffer leaves it almost no moment to strike in.
}  // namespace

class CatalogueFile::TerminationSignalsHeld {
 public:
  TerminationSignalsHeld() : held_(kExitSignals, {SIGXFSZ}) {}

  // Writing past the file size limit raises SIGXFSZ, which would end the
  // program; the failure is reported instead, so the signal is taken here.
  void DiscardFileSizeSignal() {
    sigset_t pending;
    if (::sigpending(&pending) != 0 || sigismember(&pending, SIGXFSZ) != 1) return;
    if (sigismember(&held_.previous(), SIGXFSZ) == 1) return;  // the caller's own to handle
    sigset_t fileSize;
    sigemptyset(&fileSize);
    sigaddset(&fileSize, SIGXFSZ);
    const timespec noWait{};
    ::sigtimedwait(&fileSize, nullptr, &noWait);
  }

 private:
  SignalsHeld held_;
};

namespace {

// The hash of the file's bytes from `from` to `to`, read through `reader`;
// nullopt when they cannot all be read.
std::optional<std::uint32_t> HashOfRange(ReadHandle& reader, std::uint64_t from, std::uint64_t to) {
  constexpr std::size_t kPiece = std::size_t{64} << 10;
  std::string buffer(kPiece, '\0');
  WriteHash hash;
  int failure = 0;
  while (from < to) {
    const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(kPiece, to - from));
    const std::int64_t got = reader.ReadUpTo(
        from, std::span(reinterpret_cast<std::uint8_t*>(buffer.data()), wanted), failure);
    if (got <= 0) return std::nullopt;
    hash.Add(std::string_view(buffer.data(), static_cast<std::size_t>(got)));
    from += static_cast<std::uint64_t>(got);
  }
  return hash.value();
}

// Ends the file of `size` bytes that `writer` has open in a line end, or
// takes it back to where a killed write began when `note` proves the end
// that write's own; 0, or the error code.
int MendEnd(FileSystem& files, const std::string& path, WriteHandle& writer, std::uint64_t size,
            const std::optional<WriteNote>& note) {
  int failure = 0;
  const std::unique_ptr<ReadHandle> reader = files.OpenForReadingNoLink(path, failure);
  if (reader == nullptr) return failure;
  if (note) {
    const std::optional<std::uint64_t> cut = NotedCut(
        *note, size,
        [&](std::uint64_t from, std::uint64_t to) { return HashOfRange(*reader, from, to); });
    if (cut) return writer.Truncate(*cut);
  }
  char tail[2];
  const std::uint64_t start = size > sizeof tail ? size - sizeof tail : 0;
  const auto wanted = static_cast<std::size_t>(size - start);
  const std::int64_t got =
      reader->ReadUpTo(start, std::span(reinterpret_cast<std::uint8_t*>(tail), wanted), failure);
  if (got < 0) return failure;
  if (static_cast<std::size_t>(got) != wanted) return EIO;  // the file shrank under us
  const std::string_view end(tail, wanted);
  if (end.ends_with("\r\n")) return 0;
  if (end.ends_with('\r')) return writer.WriteAll(size, "\n");  // a whole line but for its LF
  // Anything else, a line ended by LF alone among them, is ended as DOS ends it.
  return writer.WriteAll(size, "\r\n");
}

}  // namespace

CatalogueFile::CatalogueFile(InterruptedWrite interruptedWrite,
                             std::chrono::milliseconds lockPatience)
    : interruptedWrite_(interruptedWrite), lockPatience_(lockPatience) {}

CatalogueFile::~CatalogueFile() {
  Abandon();
}

// Parts of a long archive already in the file go again: its lines go in
// whole or not at all.
void CatalogueFile::Abandon() {
  if (writing_) {
    std::string ignored;
    const bool whole = TakeBack(0, ignored);
    EndWriting(0, whole);
  }
  failure_.clear();
}

namespace {

// Why the file open as the catalogue is not one to append to; "" when it is.
std::string CatalogueRefusal(const EntryInfo& info) {
  if (info.kind != EntryKind::kRegular) return std::string(kNotRegularFile);
  if (info.links > 1) return std::string(kHardLinkedFile);
  return "";
}

// Why a file system's files are not a catalogue: the kernel's own (/proc,
// /sys), where a write is an order to the kernel. "" for any other.
std::string KernelFileRefusal(const WriteHandle& file) {
  constexpr long kProcMagic = 0x9fa0;
  constexpr long kSysfsMagic = 0x62656572;
  struct statfs volume {};
  const int descriptor = file.HostDescriptor();
  if (descriptor < 0 || ::fstatfs(descriptor, &volume) != 0) return "";
  const auto type = static_cast<long>(volume.f_type);
  return type == kProcMagic || type == kSysfsMagic ? std::string(kKernelFile) : "";
}

// Why the name `path` no longer leads to the open file `open`; "" when it
// does.
std::string StillThere(FileSystem& files, const std::string& path, const EntryInfo& open) {
  EntryInfo found;
  const int looked = files.LookUp(path, found, FileSystem::Links::kKeep);
  if (looked == ENOENT) return std::string(kDeletedDuringRun);
  if (looked != 0) return DescribeFileError(looked);
  return found.SameFileAs(open) ? "" : std::string(kReplacedDuringRun);
}

// Why the entry `path` leads to, looked at without opening or following
// it, is not to be opened as a catalogue; "" when it may be (or is missing).
std::string RefusalBeforeOpening(FileSystem& files, const std::string& path) {
  EntryInfo found;
  if (files.LookUp(path, found, FileSystem::Links::kKeep) != 0) return "";
  if (found.kind == EntryKind::kSymbolicLink) return std::string(kSymbolicLinkFile);
  if (found.kind != EntryKind::kRegular) return std::string(kNotRegularFile);
  return "";
}

// The directory `path` is in.
std::string ParentPath(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Why another user's catalogue at `path` is not used: in a sticky directory
// that others may write, anyone can plant a file by the name for the run to
// append to, or to read it from. "" when it may be used.
std::string OwnerRefusal(FileSystem& files, const std::string& path, const EntryInfo& info) {
  const std::optional<std::uint32_t> user = files.User();
  if (!user || !info.owner || *info.owner == *user) return "";
  constexpr std::uint32_t kSticky = 01000;
  constexpr std::uint32_t kOthersWrite = 0022;
  EntryInfo directory;
  if (files.LookUp(ParentPath(path), directory, FileSystem::Links::kFollow) != 0) {
    return std::string(kOtherUsersCatalogue);  // nothing says it is safe
  }
  const bool shared =
      (directory.permissions & kSticky) != 0 && (directory.permissions & kOthersWrite) != 0;
  if (!shared || (directory.owner && *directory.owner == *info.owner)) return "";
  return std::string(kOtherUsersCatalogue);
}

}  // namespace

bool CatalogueFile::Open(FileSystem& files, const std::string& path, std::string& error,
                         const std::optional<Identity>& expected) {
  if (file_ != nullptr) Abandon();
  file_.reset();
  pending_.clear();
  // Opening never waits: a FIFO without a reader fails at once. A symbolic
  // link is never followed: the lines go to the file named, or nowhere.
  // What is no regular file is refused from its look-up, never opened: a
  // FIFO's waiting reader would be woken with an end of file.
  if (error = RefusalBeforeOpening(files, path); !error.empty()) {
    if (expected) error = kReplacedDuringRun;
    return false;
  }
  int failure = 0;
  bool made = false;
  std::unique_ptr<WriteHandle> file =
      files.OpenOwnForWriting(path, expected ? Creation::kMustExist : Creation::kCreate,
                              Placement::kAppend, failure, made, 0644);
  if (file == nullptr) {
    if (expected && failure == ENOENT) {
      error = kDeletedDuringRun;
    } else if (expected && failure == ELOOP) {
      error = kReplacedDuringRun;  // the file written before is no link
    } else if (failure == ENXIO) {
      error = kNotRegularFile;  // a FIFO without a reader
    } else if (failure == ELOOP) {
      error = kSymbolicLinkFile;
    } else {
      error = DescribeFileError(failure);
    }
    return false;
  }
  EntryInfo info;
  if (const int looked = file->Look(info); looked != 0) {
    error = DescribeFileError(looked);
  } else if (expected && (expected->device != info.device || expected->inode != info.inode ||
                          info.size < expected->size)) {
    error = kReplacedDuringRun;
  } else if (expected && info.links == 0) {
    error = kDeletedDuringRun;
  } else if (error = CatalogueRefusal(info); error.empty()) {
    error = OwnerRefusal(files, path, info);
    if (error.empty()) error = KernelFileRefusal(*file);
    if (error.empty()) {
      file_ = std::move(file);
      identity_ = {info.device, info.inode, info.size};
      files_ = &files;
      path_ = path;
      return true;
    }
  }
  file->Close();
  // A catalogue made here and refused (a second name given to it at once)
  // is not left behind, if the name still leads to it.
  EntryInfo found;
  if (made && info.size == 0 && files.LookUp(path, found, FileSystem::Links::kKeep) == 0 &&
      found.kind == EntryKind::kRegular && found.SameFileAs(info) && found.size == 0) {
    files.Remove(path);
  }
  return false;
}

void CatalogueFile::AppendRecord(const CatalogRecord& record) {
  AppendCatalogRecord(record, pending_);
  pending_ += kCatalogueLineEnd;
  if (pending_.size() >= kWriteChunk) WritePart();
}

void CatalogueFile::AppendLine(std::string_view text) {
  pending_ += text;
  pending_ += "\r\n";
  if (pending_.size() >= kWriteChunk) WritePart();
}

bool CatalogueFile::Close(std::string& error) {
  if (file_ == nullptr) return true;
  bool ok = WritePending(error);
  pending_.clear();
  if (const int failure = file_->Close(); failure != 0 && ok) {
    error = DescribeFileError(failure);
    ok = false;
  }
  file_.reset();
  return ok;
}

namespace {

constexpr std::string_view kLockedByAnother = "locked by another program";

// Waits for the lock while another writer holds it, up to `patience`
// (kWaitWhileHeld: for as long as it is held), in pauses that grow from
// a few tens of microseconds to a few milliseconds: a writer holds it only
// while it writes lines it has gathered, which takes tens of microseconds,
// and a process per disk, a dozen at once, would otherwise spend more time
// asleep than at work.
int LockWaiting(WriteHandle& file, std::chrono::milliseconds patience,
                const LockWaitNotice& notice) {
  const auto start = std::chrono::steady_clock::now();
  std::chrono::microseconds pause(50);
  for (bool told = false;; told = true) {
    const int locked = file.TryLock();
    if (locked != EWOULDBLOCK) return locked;
    if (patience != kWaitWhileHeld && std::chrono::steady_clock::now() - start >= patience) {
      return locked;
    }
    if (!told && notice) notice();
    std::this_thread::sleep_for(pause);
    pause = std::min<std::chrono::microseconds>(pause * 2, std::chrono::milliseconds(16));
  }
}

}  // namespace

// Under the lock no writer that takes it too can append: the end found now
// is where this archive's lines begin, and a failed write is cut back to
// it, whatever was appended since the file was opened.
bool CatalogueFile::BeginWriting(std::string& error) {
  if (const int locked = LockWaiting(*file_, lockPatience_, lockWaitNotice_); locked != 0) {
    error = locked == EWOULDBLOCK ? std::string(kLockedByAnother) : DescribeFileError(locked);
    return false;
  }
  EntryInfo now;
  if (const int looked = file_->Look(now); looked != 0) {
    file_->Unlock();
    error = DescribeFileError(looked);
    return false;
  }
  // The name must still lead to the file opened: lines gathered since it
  // was opened go nowhere else, and not into a file deleted or put aside.
  if (error = StillThere(*files_, path_, now); !error.empty()) {
    file_->Unlock();
    return false;
  }
  writing_ = Writing{};
  writing_->end = now.size;
  // A signal that ends the program between a short write and the cutting
  // back must not leave part of a line: the program's own handlers cut a
  // host file back themselves (at no cost here); elsewhere the signals are
  // held back for the write.
  const int descriptor = file_->HostDescriptor();
  writing_->handlersCutBack =
      interruptedWrite_ == InterruptedWrite::kExitHandlersCutBack && descriptor >= 0;
  if (writing_->handlersCutBack) {
    ArmCutBack(descriptor, static_cast<off_t>(now.size));
  } else {
    writing_->held = std::make_unique<TerminationSignalsHeld>();
  }
  return true;
}

// The note goes before a write that a kill could cut, and stays until the
// archive's last part is whole: a kill between two parts, or inside one at
// a page boundary, leaves an end the note names, and the next run takes the
// file back to where the archive began. A single write that crosses no page
// boundary goes in whole or not at all and needs none. A file system that
// keeps no notes takes the write all the same; its killed write is then
// never cut, and a line cut short is ended instead.
void CatalogueFile::NoteWrite(std::string_view data, Part part) {
  WriteNote note{writing_->end, {}};
  if (writing_->written > 0) note.ends.push_back({writing_->written, writing_->hash.value()});
  WriteHash hash = writing_->hash;
  AddKillPoints(note, writing_->end + writing_->written, data, hash);
  writing_->hashAfter = hash;
  if (part == Part::kMoreFollow)
    note.ends.push_back({writing_->written + data.size(), hash.value()});
  if (!note.ends.empty()) PutNote(note);
}

// A write that went in short (a full disk) is noted to its end before it is
// cut back, so that a cutting back that fails is done by the next run.
void CatalogueFile::NoteShortWrite(std::string_view written) {
  WriteNote note{writing_->end, {}};
  if (writing_->written > 0) note.ends.push_back({writing_->written, writing_->hash.value()});
  WriteHash hash = writing_->hash;
  AddKillPoints(note, writing_->end + writing_->written, written, hash);
  note.ends.push_back({writing_->written + written.size(), hash.value()});
  PutNote(note);
}

void CatalogueFile::PutNote(const WriteNote& note) {
  if (writing_->notesFail) return;
  const std::string text = NoteText(note);
  if (!notesBeside_) {
    const int put = file_->WriteNote(text);
    if (put == 0) {
      writing_->noted = true;
      return;
    }
    if (put != ENOTSUP) {
      writing_->notesFail = true;
      return;
    }
    notesBeside_ = true;  // the file system keeps none with the file
  }
  if (WriteNoteBeside(*files_, path_, Owner(), text) == 0) {
    writing_->noted = true;
  } else {
    writing_->notesFail = true;  // written all the same, as without notes
  }
}

EntryInfo CatalogueFile::Owner() const {
  EntryInfo owner;
  owner.device = identity_.device;
  owner.inode = identity_.inode;
  return owner;
}

void CatalogueFile::EndWriting(int failure, bool whole) {
  if (whole && writing_->noted) {
    if (notesBeside_) {
      ClearNoteBeside(*files_, path_, Owner());
    } else {
      file_->ClearNote();
    }
  }
  if (writing_->handlersCutBack) DisarmCutBack();
  file_->Unlock();
  if (failure == EFBIG && writing_->held) writing_->held->DiscardFileSizeSignal();
  writing_.reset();
}

// One write of what is collected. False, with the reason in `error` and
// this archive's bytes taken back out, when it fails.
bool CatalogueFile::WriteCollected(std::string& error) {
  std::size_t written = 0;
  NoteWrite(pending_, Part::kMoreFollow);
  const int failure = file_->Write(writing_->end, pending_, written);
  if (failure == 0) {
    writing_->hash = writing_->hashAfter;
    // Where a part of a long archive went: its parts must lie end to end
    // for the archive to be taken out whole should a later part fail.
    if (const std::optional<std::uint64_t> start = file_->LastAppendStart()) {
      if (!writing_->start) writing_->start = *start;
      if (*start != *writing_->start + writing_->written) writing_->interleaved = true;
    } else {
      writing_->interleaved = true;
    }
    writing_->written += pending_.size();
    pending_.clear();
    return true;
  }
  error = DescribeFileError(failure);
  if (written > 0) NoteShortWrite(std::string_view(pending_).substr(0, written));
  const bool whole = TakeBack(written, error);
  EndWriting(failure, whole);
  pending_.clear();
  return false;
}

// A long archive's lines go in a chunk at a time, so that they are never
// held whole; they are all taken back if a later chunk fails.
void CatalogueFile::WritePart() {
  if (!failure_.empty()) {
    pending_.clear();
    return;
  }
  std::string error;
  if (!writing_ && !BeginWriting(error)) {
    failure_ = error;
    pending_.clear();
    return;
  }
  if (!WriteCollected(error)) failure_ = error;
}

bool CatalogueFile::WritePending(std::string& error) {
  if (!failure_.empty()) {
    error = failure_;
    failure_.clear();
    return false;
  }
  if (pending_.empty() && !writing_) return true;
  if (!writing_ && !BeginWriting(error)) return false;
  std::size_t written = 0;
  NoteWrite(pending_, Part::kLast);
  const int failure = file_->Write(writing_->end, pending_, written);
  if (failure == 0) {
    identity_.size = writing_->end + writing_->written + pending_.size();
    EndWriting(0);
    return true;
  }
  error = DescribeFileError(failure);
  if (written > 0) NoteShortWrite(std::string_view(pending_).substr(0, written));
  const bool whole = TakeBack(written, error);
  EndWriting(failure, whole);
  return false;
}

// Failed write of `written` bytes: only this archive's own bytes come out.
// A writer that ignores the lock may have appended before them (its lines
// stay) or between or after them, when they cannot come out without its
// lines: they stay then, and the error says so.
bool CatalogueFile::TakeBack(std::size_t written, std::string& error) {
  const std::uint64_t before = writing_->written;  // in earlier parts
  if (written == 0 && before == 0) return true;
  std::optional<std::uint64_t> start = writing_->start;
  bool endToEnd = !writing_->interleaved;
  if (written > 0) {
    const std::optional<std::uint64_t> last = file_->LastAppendStart();
    if (!last) {
      endToEnd = false;
    } else if (!start) {
      start = last;
    } else if (*last != *start + before) {
      endToEnd = false;
    }
  }
  EntryInfo after;
  int cut = file_->Look(after);
  if (cut == 0 && (!endToEnd || !start || after.size != *start + before + written)) {
    error += "; part of its lines stays in the file, as another program wrote beside them";
    return true;  // the note could cut another's lines
  }
  if (cut == 0) cut = file_->Truncate(*start);
  if (cut != 0) {
    error += "; the lines written in part could not be removed: ";
    error += DescribeFileError(cut);
    return false;  // the note lets the next run mend the end
  }
  return true;
}

bool MendCatalogueEnd(FileSystem& files, const std::string& path, std::string& error,
                      std::chrono::milliseconds lockPatience, const LockWaitNotice& notice) {
  // The file must be one that can be written, as the run will; as Open, a
  // FIFO or a device is never waited on.
  if (!RefusalBeforeOpening(files, path).empty()) return true;  // Open says why not
  int failure = 0;
  bool made = false;
  const std::unique_ptr<WriteHandle> writer =
      files.OpenOwnForWriting(path, Creation::kMustExist, Placement::kAtOffset, failure, made);
  if (writer == nullptr) {
    // Missing: nothing to mend. A FIFO without a reader, a symbolic link:
    // Open says why not.
    if (failure == ENOENT || failure == ENXIO || failure == ELOOP) return true;
    error = DescribeFileError(failure);
    return false;
  }
  EntryInfo info;
  failure = writer->Look(info);
  bool locked = false;
  if (failure == 0 && CatalogueRefusal(info).empty() && OwnerRefusal(files, path, info).empty() &&
      KernelFileRefusal(*writer).empty()) {
    // A writer in the middle of its write shows a file that ends where its
    // write has come to, which may be a page boundary inside a line: the
    // end is looked at again once no writer that takes the lock is at work.
    failure = LockWaiting(*writer, lockPatience, notice);
    locked = failure == 0;
    if (locked) failure = writer->Look(info);
    std::string noteText;
    int noted = failure == 0 ? writer->ReadNote(noteText) : ENODATA;
    const bool beside = noted == ENOTSUP;
    if (beside) noted = ReadNoteBeside(files, path, info, noteText);
    const std::optional<WriteNote> note =
        noted == 0 ? ParseNote(noteText) : std::optional<WriteNote>{};
    if (failure == 0 && info.size > 0) failure = MendEnd(files, path, *writer, info.size, note);
    // Whatever it said, the note has been acted on: the file ends whole.
    if (failure == 0 && noted == 0) {
      if (beside) {
        ClearNoteBeside(files, path, info);
      } else {
        writer->ClearNote();
      }
    }
  }
  if (locked) writer->Unlock();
  if (const int closed = writer->Close(); failure == 0) failure = closed;
  if (failure != 0) {
    error = failure == EWOULDBLOCK ? std::string(kLockedByAnother) : DescribeFileError(failure);
  }
  return failure == 0;
}

}  // namespace mirnovet
