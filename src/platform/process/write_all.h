// Writing a whole buffer to a file descriptor, as short writes and signals
// allow. Safe in a signal handler: no allocation, errno only read.
#pragma once

#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <string_view>

namespace mirnovet {

// Writes `data` at the descriptor's position, going on after short writes
// and EINTR. Returns 0 when all of it is written, else the errno of the
// failed write (EIO for one that wrote nothing and gave no reason, so that
// it is not tried forever). `written` is how much went out either way.
inline int WriteAll(int fd, std::string_view data, std::size_t& written) noexcept {
  written = 0;
  while (written < data.size()) {
    const ssize_t n = ::write(fd, data.data() + written, data.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return EIO;
    written += static_cast<std::size_t>(n);
  }
  return 0;
}

inline int WriteAll(int fd, std::string_view data) noexcept {
  std::size_t written = 0;
  return WriteAll(fd, data, written);
}

}  // namespace mirnovet
