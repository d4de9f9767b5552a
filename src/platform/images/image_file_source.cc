// Image files are only ever read: O_RDONLY, and O_NOATIME so that a run
// leaves the image's times as they were (the system allows it to the file's
// owner and to root; anyone else gets a plain read-only open).
#include "platform/images/image_file_source.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace mirnovet {
namespace {

// A regular file's size is in its status; a block device's is asked of it.
bool SizeOf(int fd, const struct stat& info, std::uint64_t& size) {
  if (S_ISREG(info.st_mode)) {
    size = static_cast<std::uint64_t>(info.st_size);
    return true;
  }
  std::uint64_t bytes = 0;
  if (::ioctl(fd, BLKGETSIZE64, &bytes) != 0) return false;
  size = bytes;
  return true;
}

}  // namespace

bool ImageFileSource::ReadsAsImage(unsigned mode) {
  return S_ISREG(mode) || S_ISBLK(mode);
}

ImageFileSource::ImageFileSource(const std::string& hostPath) {
  struct stat info {};
  if (::stat(hostPath.c_str(), &info) != 0) {
    error_ = errno;
    return;
  }
  if (!ReadsAsImage(info.st_mode)) {
    // Never open a FIFO or a character device: the open or the first read
    // could block.
    error_ = S_ISDIR(info.st_mode) ? EISDIR : ENODEV;
    return;
  }
  constexpr int kFlags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  fd_ = ::open(hostPath.c_str(), kFlags | O_NOATIME);
  if (fd_ < 0 && errno == EPERM) fd_ = ::open(hostPath.c_str(), kFlags);
  if (fd_ < 0 || ::fstat(fd_, &info) != 0 || !ReadsAsImage(info.st_mode) ||
      !SizeOf(fd_, info, size_)) {
    error_ = fd_ < 0 ? errno : ENODEV;
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
}

ImageFileSource::~ImageFileSource() {
  if (fd_ >= 0) ::close(fd_);
}

bool ImageFileSource::ReadAt(std::uint64_t offset, std::span<std::uint8_t> buffer) {
  if (fd_ < 0) return false;
  std::size_t done = 0;
  while (done < buffer.size()) {
    const ssize_t got =
        ::pread(fd_, buffer.data() + done, buffer.size() - done, static_cast<off_t>(offset + done));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;  // an error, or the image is shorter than it was
    done += static_cast<std::size_t>(got);
  }
  return true;
}

}  // namespace mirnovet
