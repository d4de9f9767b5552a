// Reads a listing file whole with a few reads and splits it into lines.
#include "catalogue/line_reader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace mirnovet {

bool LineReader::Open(FileSystem& files, const std::string& path, std::string& error) {
  Close();
  int failure = 0;
  const std::unique_ptr<ReadHandle> file = files.OpenForReading(path, failure);
  if (file == nullptr) {
    error = DescribeFileError(failure);
    return false;
  }
  if (!ReadAll(*file, error)) {
    Close();
    return false;
  }
  return true;
}

// Reads `file` to its end, refusing to hold more than kMaxFileSize bytes. A
// listing fits the first buffer, so one read() takes it (a read that comes
// up short is the end); a larger file doubles the buffer as it goes. The buffer is
// not cleared first: only what read() filled is ever looked at.
bool LineReader::ReadAll(ReadHandle& file, std::string& error) {
  constexpr std::size_t kFirstBuffer = 16 * 1024;
  if (capacity_ == 0) {
    buffer_ = std::make_unique_for_overwrite<char[]>(kFirstBuffer);
    capacity_ = kFirstBuffer;
  }
  for (;;) {
    if (size_ == capacity_) {
      if (size_ > kMaxFileSize) {
        error = DescribeFileError(EFBIG);
        return false;
      }
      const std::size_t larger = std::min(capacity_ * 2, kMaxFileSize + 1);
      auto grown = std::make_unique_for_overwrite<char[]>(larger);
      std::memcpy(grown.get(), buffer_.get(), size_);
      buffer_ = std::move(grown);
      capacity_ = larger;
    }
    int failure = 0;
    const std::size_t asked = capacity_ - size_;
    const std::int64_t got = file.ReadUpTo(
        size_, std::span(reinterpret_cast<std::uint8_t*>(buffer_.get()) + size_, asked), failure);
    if (got < 0) {
      error = DescribeFileError(failure);
      return false;
    }
    size_ += static_cast<std::size_t>(got);
    // A regular file gives less than was asked for only at its end.
    if (static_cast<std::size_t>(got) < asked) return true;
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
