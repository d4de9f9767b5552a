// Appends one archive's catalogue lines with a single write and takes a
// failed write back out with ftruncate.
#include "catalogue/catalogue_file.h"

#include <signal.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

#include "platform/exit_cleanup.h"
#include "platform/signals_held.h"
#include "platform/write_all.h"

namespace mirnovet {
namespace {

// Holds back, while it lives, the signals that would end the program by
// default, so that neither the write nor the cutting back after a failed
// one is left half done. SIGKILL cannot be held back; one write of a small
// buffer leaves it almost no moment to strike in.
class TerminationSignalsHeld {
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

// Whether `piece` could be the beginning of a line that a run writes: the
// lister shows every member name in 12 columns without control characters,
// and ", " follows it.
bool CouldBeginCatalogueLine(std::string_view piece) {
  constexpr std::size_t kNameColumns = 12;
  constexpr std::string_view kAfterName = ", ";
  for (const unsigned char c : piece) {
    if (c < 0x20) return false;
  }
  return kAfterName.starts_with(piece.substr(std::min(piece.size(), kNameColumns), 2));
}

// Ends the file of `size` bytes that `writer` has open in a line end, or
// cuts off the piece a killed write left; 0, or the error code.
int MendEnd(FileSystem& files, const std::string& path, WriteHandle& writer, std::uint64_t size) {
  // The longest catalogue line is 81 characters; a killed write leaves less.
  constexpr std::size_t kLongestLine = 81;
  constexpr std::uint64_t kPage = 4096;
  char tail[kLongestLine + 2];
  int failure = 0;
  const std::unique_ptr<ReadHandle> reader = files.OpenForReading(path, failure);
  if (reader == nullptr) return failure;
  const std::uint64_t start = size > sizeof tail ? size - sizeof tail : 0;
  const auto wanted = static_cast<std::size_t>(size - start);
  const std::int64_t got =
      reader->ReadUpTo(start, std::span(reinterpret_cast<std::uint8_t*>(tail), wanted), failure);
  if (got < 0) return failure;
  if (static_cast<std::size_t>(got) != wanted) return EIO;        // the file shrank under us
  if (tail[got - 1] == '\r') return writer.WriteAll(size, "\n");  // a whole line but for its LF
  if (tail[got - 1] == '\n') return 0;
  const std::string_view text(tail, wanted);
  const std::size_t lineEnd = text.rfind("\r\n");
  const bool cutOffLine = size % kPage == 0 && lineEnd != std::string_view::npos &&
                          CouldBeginCatalogueLine(text.substr(lineEnd + 2));
  if (cutOffLine) return writer.Truncate(start + lineEnd + 2);
  return writer.WriteAll(size, "\r\n");
}

}  // namespace

CatalogueFile::~CatalogueFile() = default;

bool CatalogueFile::Open(FileSystem& files, const std::string& path, std::string& error,
                         const std::optional<Identity>& expected) {
  file_.reset();
  pending_.clear();
  // Opening never waits: a FIFO without a reader fails at once.
  int failure = 0;
  std::unique_ptr<WriteHandle> file = files.OpenForWriting(
      path, expected ? Creation::kMustExist : Creation::kCreate, Placement::kAppend, failure, 0644);
  if (file == nullptr) {
    if (expected && failure == ENOENT) {
      error = "deleted during the run";
    } else if (failure == ENXIO) {
      error = "not a regular file";  // a FIFO without a reader
    } else {
      error = DescribeFileError(failure);
    }
    return false;
  }
  EntryInfo info;
  if (const int looked = file->Look(info); looked != 0) {
    error = DescribeFileError(looked);
  } else if (info.kind != EntryKind::kRegular) {
    error = "not a regular file";
  } else if (expected && (expected->device != info.device || expected->inode != info.inode ||
                          info.size < expected->size)) {
    error = "replaced during the run";
  } else {
    file_ = std::move(file);
    identity_ = {info.device, info.inode, info.size};
    return true;
  }
  file->Close();
  return false;
}

void CatalogueFile::AppendRecord(const CatalogRecord& record) {
  AppendCatalogRecord(record, pending_);
  pending_ += "\r\n";
}

void CatalogueFile::AppendLine(std::string_view text) {
  pending_ += text;
  pending_ += "\r\n";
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

bool CatalogueFile::WritePending(std::string& error) {
  if (pending_.empty()) return true;
  // The size the file had before this archive, to cut back to: its size
  // when it was opened, as nothing else writes to it.
  const std::uint64_t before = identity_.size;
  // A signal that ends the program between a short write and the cutting
  // back must not leave part of a line: the program's own handlers cut a
  // host file back themselves (at no cost here); elsewhere the signals are
  // held back for the write.
  std::optional<TerminationSignalsHeld> held;
  const int descriptor = file_->HostDescriptor();
  const bool handlersCutBack =
      interruptedWrite_ == InterruptedWrite::kExitHandlersCutBack && descriptor >= 0;
  if (handlersCutBack) {
    ArmCutBack(descriptor, static_cast<off_t>(before));
  } else {
    held.emplace();
  }
  const int failure = file_->WriteAll(before, pending_);
  if (failure == 0) {
    if (handlersCutBack) DisarmCutBack();
    identity_.size = before + pending_.size();
    return true;
  }
  error = DescribeFileError(failure);
  // A partial write may have put part of a line in the file.
  if (const int cut = file_->Truncate(before); cut != 0) {
    error += "; the lines written in part could not be removed: ";
    error += DescribeFileError(cut);
  }
  if (handlersCutBack) DisarmCutBack();
  if (failure == EFBIG && held) held->DiscardFileSizeSignal();
  return false;
}

bool MendCatalogueEnd(FileSystem& files, const std::string& path, std::string& error) {
  // The file must be one that can be written, as the run will; as Open, a
  // FIFO or a device is never waited on.
  int failure = 0;
  const std::unique_ptr<WriteHandle> writer =
      files.OpenForWriting(path, Creation::kMustExist, Placement::kAtOffset, failure);
  if (writer == nullptr) {
    // Missing: nothing to mend. A FIFO without a reader: Open says why not.
    if (failure == ENOENT || failure == ENXIO) return true;
    error = DescribeFileError(failure);
    return false;
  }
  EntryInfo info;
  failure = writer->Look(info);
  if (failure == 0 && info.kind == EntryKind::kRegular && info.size > 0) {
    failure = MendEnd(files, path, *writer, info.size);
  }
  if (const int closed = writer->Close(); failure == 0) failure = closed;
  if (failure != 0) error = DescribeFileError(failure);
  return failure == 0;
}

}  // namespace mirnovet
