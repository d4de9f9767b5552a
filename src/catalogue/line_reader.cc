// Reads a listing file a chunk at a time and splits it into lines.
#include "catalogue/line_reader.h"

#include <algorithm>
#include <cstring>

namespace mirnovet {

bool LineReader::Open(FileSystem& files, const std::string& path, std::string& error,
                      const std::optional<EntryInfo>& expected) {
  Close();
  int failure = 0;
  std::unique_ptr<ReadHandle> file = files.OpenForReading(path, failure);
  if (file == nullptr) {
    error = DescribeFileError(failure);
    return false;
  }
  // One look tells both whether it is the file expected and whether a
  // short read marks its end: only a regular file's does.
  EntryInfo opened;
  if (const int looked = file->Look(opened); looked != 0) {
    error = DescribeFileError(looked);
    return false;
  }
  if (expected && !opened.SameFileAs(*expected)) {
    error = "replaced during the run";
    return false;
  }
  shortReadEnds_ = opened.kind == EntryKind::kRegular;
  file_ = std::move(file);
  atFileEnd_ = false;
  // The first read is made here, so that a name that cannot be read (a
  // directory) fails the open rather than looking like an empty file.
  Fill();
  if (!readError_.empty()) {
    error = readError_;
    Close();
    return false;
  }
  return true;
}

bool LineReader::Fill() {
  if (atFileEnd_) return false;
  if (capacity_ == 0) {
    buffer_ = std::make_unique_for_overwrite<char[]>(kChunk);
    capacity_ = kChunk;
  }
  if (position_ > 0) {
    std::memmove(buffer_.get(), buffer_.get() + position_, size_ - position_);
    size_ -= position_;
    position_ = 0;
  }
  if (size_ == capacity_) {
    // One line fills the buffer: it grows, up to the longest line.
    const std::size_t larger = std::min(capacity_ * 2, kLongestLine);
    if (larger == capacity_) return false;
    auto grown = std::make_unique_for_overwrite<char[]>(larger);
    std::memcpy(grown.get(), buffer_.get(), size_);
    buffer_ = std::move(grown);
    capacity_ = larger;
  }
  int failure = 0;
  const std::size_t asked = capacity_ - size_;
  const std::int64_t got = file_->ReadUpTo(
      fileOffset_, std::span(reinterpret_cast<std::uint8_t*>(buffer_.get()) + size_, asked),
      failure);
  if (got <= 0) {
    if (got < 0) readError_ = DescribeFileError(failure);
    atFileEnd_ = true;
    return false;
  }
  size_ += static_cast<std::size_t>(got);
  fileOffset_ += static_cast<std::uint64_t>(got);
  // A regular file gives less than was asked for only at its end, so a
  // listing that fits the buffer takes one read, not one more that finds
  // nothing. A pipe gives what has come so far: it ends only at a read of
  // nothing.
  if (shortReadEnds_ && static_cast<std::size_t>(got) < asked) atFileEnd_ = true;
  return true;
}

bool LineReader::AtEnd() {
  return position_ >= size_ && !Fill();
}

std::string_view LineReader::ReadLine() {
  std::size_t searched = 0;  // how much of the rest is known to hold no '\n'
  for (;;) {
    if (AtEnd()) return {};
    const std::string_view rest(buffer_.get() + position_, size_ - position_);
    const std::size_t newline = rest.find('\n', searched);
    if (newline != std::string_view::npos) {
      std::string_view line = rest.substr(0, newline);
      position_ += newline + 1;
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      return line;
    }
    searched = rest.size();
    if (!Fill()) {
      // The end of the file, or a line as long as the buffer can hold.
      const std::string_view last(buffer_.get() + position_, size_ - position_);
      position_ = size_;
      return last;
    }
  }
}

void LineReader::Close() {
  file_.reset();
  fileOffset_ = 0;
  atFileEnd_ = true;
  readError_.clear();
  if (capacity_ > kChunk) {
    buffer_.reset();
    capacity_ = 0;
  }
  size_ = 0;
  position_ = 0;
}

}  // namespace mirnovet
