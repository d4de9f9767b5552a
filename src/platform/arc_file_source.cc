// Opens an archive file for the header walk and reads it with pread.
#include "platform/arc_file_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace mirnovet {

ArcFile::ArcFile(const std::string& hostPath, unsigned knownMode) {
  struct stat info {};
  info.st_mode = knownMode;
  if (knownMode == 0 && ::stat(hostPath.c_str(), &info) != 0) {
    // kind_ still holds its initial kMissingOrUnreadable here, so storing errno completes the
    // result.
    error_ = errno;
    return;
  }
  kind_ = Classify(info.st_mode);
  if (kind_ != ArcFileKind::kRegular) return;
  fd_ = ::open(hostPath.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  // The || skips fstat when open failed, so errno below belongs to the call that failed. After a
  // failed fstat fd_ stays set, and the destructor closes it.
  if (fd_ < 0 || ::fstat(fd_, &info) != 0) {
    kind_ = ArcFileKind::kMissingOrUnreadable;
    error_ = errno;
    return;
  }
  kind_ = Classify(info.st_mode);
  size_ = static_cast<std::uint64_t>(info.st_size);
}

ArcFile::~ArcFile() {
  if (fd_ >= 0) ::close(fd_);
}

ArcFileKind ArcFile::Classify(unsigned mode) {
  if (S_ISREG(mode)) return ArcFileKind::kRegular;
  if (S_ISDIR(mode)) return ArcFileKind::kDirectory;
  if (S_ISFIFO(mode)) return ArcFileKind::kFifo;
  if (S_ISCHR(mode) || S_ISBLK(mode)) return ArcFileKind::kDevice;
  return ArcFileKind::kOther;
}

bool ArcFile::ReadAt(std::uint64_t offset, std::span<std::uint8_t> buffer) {
  // fd_ is opened for kRegular alone, so this test also keeps pread from running on a descriptor
  // of -1.
  if (kind_ != ArcFileKind::kRegular) return false;
  std::size_t done = 0;
  while (done < buffer.size()) {
    // pread may return fewer bytes than asked: with 100 wanted and 60 read, the next pass asks for
    // 40 at offset + 60.
    const ssize_t got =
        ::pread(fd_, buffer.data() + done, buffer.size() - done, static_cast<off_t>(offset + done));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;  // error, or the file shrank under us
    done += static_cast<std::size_t>(got);
  }
  return true;
}

}  // namespace mirnovet
