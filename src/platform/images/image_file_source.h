// The bytes of an image file, or of a block device (a loop device, a CD
// drive) as the image of the same bytes, opened read-only and without
// touching its access time where the system lets us, read with pread.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "platform/base/byte_source.h"

namespace mirnovet {

class ImageFileSource : public ByteSource {
 public:
  // Opens `hostPath`; what is neither a regular file nor a block device (a
  // directory, a FIFO, a character device) is refused without opening it.
  // ok() tells, error() gives the errno of the failure (EISDIR, ENODEV for
  // a FIFO or character device, ...).
  explicit ImageFileSource(const std::string& hostPath);

  // Whether a file of this mode (stat's st_mode) is read as an image: a
  // regular file or a block device.
  static bool ReadsAsImage(unsigned mode);
  ~ImageFileSource() override;
  ImageFileSource(const ImageFileSource&) = delete;
  ImageFileSource& operator=(const ImageFileSource&) = delete;

  bool ok() const { return fd_ >= 0; }
  int error() const { return error_; }

  std::uint64_t Size() const override { return size_; }
  bool ReadAt(std::uint64_t offset, std::span<std::uint8_t> buffer) override;

 private:
  int fd_ = -1;
  int error_ = 0;
  std::uint64_t size_ = 0;
};

}  // namespace mirnovet
