// Reads a listing file whole with a few read() calls and splits it into lines.
#include "catalogue/line_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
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

// Reads `fd` to its end into `text`, refusing to hold more than `limit`
// bytes. The size fstat gives is only a hint: the file may be growing or may
// not be a regular file at all, so reading goes on until read() says end.
bool ReadAll(int fd, std::size_t limit, std::string& text, std::string& error) {
  struct stat status {};
  std::size_t capacity = 4096;
  if (::fstat(fd, &status) == 0 && status.st_size > 0) {
    if (static_cast<std::size_t>(status.st_size) > limit) {
      error = std::strerror(EFBIG);
      return false;
    }
    // One byte more than the file holds, so that the second read() sees the end.
    capacity = static_cast<std::size_t>(status.st_size) + 1;
  }
  std::size_t used = 0;
  text.resize(capacity);
  for (;;) {
    if (used == text.size()) {
      if (used > limit) {
        error = std::strerror(EFBIG);
        return false;
      }
      text.resize(std::min(text.size() * 2, limit + 1));
    }
    const ssize_t got = ::read(fd, text.data() + used, text.size() - used);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      error = std::strerror(errno);
      return false;
    }
    if (got == 0) break;
    used += static_cast<std::size_t>(got);
  }
  text.resize(used);
  return true;
}

}  // namespace

bool LineReader::Open(const std::string& hostPath, std::string& error) {
  Close();
  const FileDescriptor file(::open(hostPath.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.get() < 0) {
    error = std::strerror(errno);
    return false;
  }
  if (!ReadAll(file.get(), kMaxFileSize, text_, error)) {
    Close();
    return false;
  }
  return true;
}

std::string_view LineReader::ReadLine() {
  if (AtEnd()) return {};
  const std::string_view rest = std::string_view(text_).substr(position_);
  const std::size_t newline = rest.find('\n');
  std::string_view line = rest.substr(0, newline);
  if (newline == std::string_view::npos) {
    position_ = text_.size();
    return line;
  }
  position_ += newline + 1;
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

void LineReader::Close() {
  text_.clear();
  text_.shrink_to_fit();
  position_ = 0;
}

}  // namespace mirnovet
