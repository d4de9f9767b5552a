// Reads a listing file whole with a few read() calls and splits it into lines.
#include "catalogue/line_reader.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace mirnovet {
namespace {

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

bool LineReader::Open(const std::string& hostPath, std::string& error) {
  Close();
  const FileDescriptor file(::open(hostPath.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.get() < 0) {
    error = std::strerror(errno);
    return false;
  }
  if (!ReadAll(file.get(), error)) {
    Close();
    return false;
  }
  return true;
}

// Reads `fd` to its end, refusing to hold more than kMaxFileSize bytes. A
// listing fits the first buffer, so two read() calls take it (the second
// sees the end); a larger file doubles the buffer as it goes. The buffer is
// not cleared first: only what read() filled is ever looked at.
bool LineReader::ReadAll(int fd, std::string& error) {
  constexpr std::size_t kFirstBuffer = 16 * 1024;
  if (capacity_ == 0) {
    buffer_ = std::make_unique_for_overwrite<char[]>(kFirstBuffer);
    capacity_ = kFirstBuffer;
  }
  for (;;) {
    if (size_ == capacity_) {
      if (size_ > kMaxFileSize) {
        error = std::strerror(EFBIG);
        return false;
      }
      const std::size_t larger = std::min(capacity_ * 2, kMaxFileSize + 1);
      auto grown = std::make_unique_for_overwrite<char[]>(larger);
      std::memcpy(grown.get(), buffer_.get(), size_);
      buffer_ = std::move(grown);
      capacity_ = larger;
    }
    const ssize_t got = ::read(fd, buffer_.get() + size_, capacity_ - size_);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      error = std::strerror(errno);
      return false;
    }
    if (got == 0) return true;
    size_ += static_cast<std::size_t>(got);
  }
}

std::string_view LineReader::ReadLine() {
  if (AtEnd()) return {};
  const std::string_view rest(buffer_.get() + position_, size_ - position_);
  const std::size_t newline = rest.find('\n');
  std::string_view line = rest.substr(0, newline);
  if (newline == std::string_view::npos) {
    position_ = size_;
    return line;
  }
  position_ += newline + 1;
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

void LineReader::Close() {
  constexpr std::size_t kKeptBuffer = 1 << 20;
  if (capacity_ > kKeptBuffer) {
    buffer_.reset();
    capacity_ = 0;
  }
  size_ = 0;
  position_ = 0;
}

}  // namespace mirnovet
