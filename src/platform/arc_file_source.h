// Opens an archive file for the header walk without ever blocking on, or
// reading from, anything but a regular file, and reads it with pread.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "platform/arc_reader.h"

namespace mirnovet {

enum class ArcFileKind : std::uint8_t {
  kRegular,
  kMissingOrUnreadable,  // open or stat failed; see `error`
  kDirectory,
  kFifo,
  kDevice,
  kOther,  // socket or anything else that is not a regular file
};

// An open regular file, not copyable; closes the descriptor when destroyed.
class ArcFile : public ArcSource {
 public:
  // Looks at `hostPath` with stat before opening it, so that a FIFO or a
  // device is never opened; opens with O_NONBLOCK and checks again with
  // fstat in case the name was swapped in between.
  // `knownMode`, when not 0, is the file's st_mode as a lookup just found
  // it, which spares a second stat; the file is checked again once open.
  explicit ArcFile(const std::string& hostPath, unsigned knownMode = 0);
  ~ArcFile() override;
  ArcFile(const ArcFile&) = delete;
  ArcFile& operator=(const ArcFile&) = delete;

  ArcFileKind kind() const { return kind_; }
  int error() const { return error_; }  // errno for kMissingOrUnreadable

  std::uint64_t Size() const override { return size_; }
  bool ReadAt(std::uint64_t offset, std::span<std::uint8_t> buffer) override;

 private:
  static ArcFileKind Classify(unsigned mode);

  int fd_ = -1;
  ArcFileKind kind_ = ArcFileKind::kMissingOrUnreadable;
  int error_ = 0;
  std::uint64_t size_ = 0;
};

}  // namespace mirnovet
