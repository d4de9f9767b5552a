// Appends one archive's catalogue lines with a single write and takes a
// failed write back out with ftruncate.
#include "catalogue/catalogue_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

#include "platform/exit_cleanup.h"
#include "platform/signals_held.h"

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

// Writes all of `data` at the end of `fd`; on failure returns the errno.
int WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t written = ::write(fd, data.data(), data.size());
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return errno;
    if (written == 0) return EIO;  // no progress and no reason: do not spin
    data.remove_prefix(static_cast<std::size_t>(written));
  }
  return 0;
}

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

}  // namespace

CatalogueFile::~CatalogueFile() {
  if (fd_ >= 0) ::close(fd_);
}

bool CatalogueFile::Open(const std::string& hostPath, std::string& error,
                         const std::optional<Identity>& expected) {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  pending_.clear();
  // O_NONBLOCK: a FIFO without a reader fails at once instead of hanging.
  const int create = expected ? 0 : O_CREAT;
  const int fd =
      ::open(hostPath.c_str(), O_WRONLY | O_APPEND | O_NONBLOCK | O_CLOEXEC | create, 0644);
  if (fd < 0) {
    if (expected && errno == ENOENT) {
      error = "deleted during the run";
    } else if (errno == ENXIO) {
      error = "not a regular file";  // a FIFO without a reader
    } else {
      error = std::strerror(errno);
    }
    return false;
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    error = std::strerror(errno);
  } else if (!S_ISREG(info.st_mode)) {
    error = "not a regular file";
  } else if (expected && (expected->device != info.st_dev || expected->inode != info.st_ino ||
                          info.st_size < expected->size)) {
    error = "replaced during the run";
  } else {
    fd_ = fd;
    identity_ = {info.st_dev, info.st_ino, info.st_size};
    return true;
  }
  ::close(fd);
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
  if (fd_ < 0) return true;
  bool ok = WritePending(error);
  pending_.clear();
  // Linux releases the descriptor even when close reports EINTR.
  if (::close(fd_) != 0 && errno != EINTR && ok) {
    error = std::strerror(errno);
    ok = false;
  }
  fd_ = -1;
  return ok;
}

bool CatalogueFile::WritePending(std::string& error) {
  if (pending_.empty()) return true;
  // The size the file had before this archive, to cut back to: its size
  // when it was opened, as nothing else writes to it.
  const off_t before = identity_.size;
  // A signal that ends the program between a short write and the cutting
  // back must not leave part of a line: the program's own handlers cut the
  // file back themselves (at no cost here); elsewhere the signals are held
  // back for the write.
  std::optional<TerminationSignalsHeld> held;
  if (interruptedWrite_ == InterruptedWrite::kExitHandlersCutBack) {
    ArmCutBack(fd_, before);
  } else {
    held.emplace();
  }
  const int failure = WriteAll(fd_, pending_);
  if (failure == 0) {
    DisarmCutBack();
    identity_.size = before + static_cast<off_t>(pending_.size());
    return true;
  }
  error = std::strerror(failure);
  // A partial write may have put part of a line in the file.
  if (::ftruncate(fd_, before) != 0) {
    error += "; the lines written in part could not be removed: ";
    error += std::strerror(errno);
  }
  DisarmCutBack();
  if (failure == EFBIG && held) held->DiscardFileSizeSignal();
  return false;
}

bool MendCatalogueEnd(const std::string& hostPath, std::string& error) {
  // The longest catalogue line is 81 characters; a killed write leaves less.
  constexpr off_t kLongestLine = 81;
  constexpr off_t kPage = 4096;
  // As Open: a FIFO or a device is never waited on, nor taken as a terminal.
  const int fd = ::open(hostPath.c_str(), O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return true;
    error = std::strerror(errno);
    return false;
  }
  struct stat info {};
  char tail[kLongestLine + 2];
  bool ok = ::fstat(fd, &info) == 0;
  if (ok && S_ISREG(info.st_mode) && info.st_size > 0) {
    const off_t size = info.st_size;
    const off_t start = std::max<off_t>(0, size - static_cast<off_t>(sizeof tail));
    const ssize_t got = ::pread(fd, tail, static_cast<std::size_t>(size - start), start);
    ok = got == size - start;
    if (!ok && got >= 0) errno = EIO;  // the file shrank under us
    if (ok && tail[got - 1] == '\r') {
      ok = ::pwrite(fd, "\n", 1, size) == 1;  // a whole line but for its LF
    } else if (ok && tail[got - 1] != '\n') {
      const std::string_view text(tail, static_cast<std::size_t>(got));
      const std::size_t lineEnd = text.rfind("\r\n");
      const bool cutOffLine = size % kPage == 0 && lineEnd != std::string_view::npos &&
                              CouldBeginCatalogueLine(text.substr(lineEnd + 2));
      if (cutOffLine) {
        ok = ::ftruncate(fd, start + static_cast<off_t>(lineEnd) + 2) == 0;
      } else {
        ok = ::pwrite(fd, "\r\n", 2, size) == 2;
      }
    }
  }
  if (!ok) error = std::strerror(errno);
  ::close(fd);
  return ok;
}

}  // namespace mirnovet
