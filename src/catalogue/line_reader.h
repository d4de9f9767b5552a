// Reads a small text file (a listing redirected into a temporary file) whole
// and hands it back line by line, without copying the lines.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "platform/file_system.h"

namespace mirnovet {

class LineReader {
 public:
  // Files larger than this are refused rather than read.
  static constexpr std::size_t kMaxFileSize = std::size_t{64} << 20;  // 64 MiB

  // Reads the file at `path` in `files` into memory and closes it again; any earlier
  // contents are dropped. On failure returns false with the error's text
  // ("No such file or directory", "File too large", ...) in `error` and holds
  // no lines.
  bool Open(FileSystem& files, const std::string& path, std::string& error);

  // True when no line is left (at once for an empty or unopened file).
  bool AtEnd() const { return position_ >= size_; }

  // The next line without its "\n" or "\r\n"; a last line without a line
  // end is a line too. A lone "\r" stays part of the line. Returns "" at the
  // end. The view stays valid until the next Open or Close.
  std::string_view ReadLine();

  // Drops the contents. A reader used again keeps its buffer, unless the
  // last file was a large one.
  void Close();

 private:
  bool ReadAll(ReadHandle& file, std::string& error);

  std::unique_ptr<char[]> buffer_;
  std::size_t capacity_ = 0;
  std::size_t size_ = 0;
  std::size_t position_ = 0;
};

}  // namespace mirnovet
