// Reads a text file (a listing redirected into a temporary file) as it
// streams, a chunk at a time, and hands it back line by line without
// copying the lines: a listing of any length takes the same memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/files/file_system.h"

namespace mirnovet {

class LineReader {
 public:
  // What is read at a time, and the longest line handed out whole: a longer
  // one comes back in pieces of this length (no listing line is near it).
  static constexpr std::size_t kChunk = std::size_t{64} << 10;
  static constexpr std::size_t kLongestLine = std::size_t{1} << 20;

  // Opens the file at `path` in `files` and reads its first chunk; any
  // earlier file is closed. With `expected`, the file opened must be that
  // one (its device and inode): a name swapped since is not read. On
  // failure returns false with the reason ("No such file or directory",
  // "replaced during the run", ...) in `error` and holds no lines.
  bool Open(FileSystem& files, const std::string& path, std::string& error,
            const std::optional<EntryInfo>& expected = std::nullopt);

  // True when no line is left (at once for an empty or unopened file, and
  // after a read that failed: see ReadError).
  bool AtEnd();

  // The next line without its "\n" or "\r\n"; a last line without a line
  // end is a line too. A lone "\r" stays part of the line. Returns "" at the
  // end. The view stays valid until the next ReadLine, Open or Close.
  std::string_view ReadLine();

  // "" unless a read after Open failed; then its reason, and the lines
  // before it were all that came.
  const std::string& ReadError() const { return readError_; }

  // Closes the file. A reader used again keeps its buffer, unless it grew
  // for a long line.
  void Close();

 private:
  // Moves the unread rest to the front and reads more behind it: false at
  // the end of the file or after a failed read.
  bool Fill();

  std::unique_ptr<ReadHandle> file_;
  std::uint64_t fileOffset_ = 0;
  bool atFileEnd_ = true;
  bool shortReadEnds_ = false;  // a regular file's short read is its end
  std::string readError_;
  std::unique_ptr<char[]> buffer_;
  std::size_t capacity_ = 0;
  std::size_t size_ = 0;
  std::size_t position_ = 0;
};

}  // namespace mirnovet
