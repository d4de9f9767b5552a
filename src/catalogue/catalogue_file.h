// The catalogue file: one archive's lines are appended in one write, so the
// file always ends in whole lines, and a failed write is taken back out.
#pragma once

#include <string>
#include <string_view>

namespace mirnovet {

// Use: Open once per archive, AppendLine for each of its entries, Close.
// Nothing reaches the file before Close. Bytes already in the file are never
// changed; if it does not end in a line end (a torn last line left by some
// other program), the new lines are still simply appended after it.
class CatalogueFile {
 public:
  CatalogueFile() = default;
  CatalogueFile(const CatalogueFile&) = delete;
  CatalogueFile& operator=(const CatalogueFile&) = delete;
  // Closes the file without writing the lines not yet written by Close.
  ~CatalogueFile();

  // Opens `hostPath` for appending, creating it (mode 0644 less the umask)
  // if it does not exist. A file still open is closed first, its lines
  // dropped. On failure returns false with the system's reason in `error`.
  bool Open(const std::string& hostPath, std::string& error);
  bool IsOpen() const { return fd_ >= 0; }

  // Collects `text` and a CR LF for Close; `text` should hold no line end.
  void AppendLine(std::string_view text);

  // Writes the collected lines at the end of the file in one write and
  // closes it. When writing fails (full disk, file size limit, I/O error)
  // the file is cut back to the size it had just before, and false comes
  // back with the system's reason in `error`. True when nothing was open.
  bool Close(std::string& error);

 private:
  bool WritePending(std::string& error);

  int fd_ = -1;
  std::string pending_;
};

}  // namespace mirnovet
