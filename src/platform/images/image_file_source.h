// The bytes of an image file, opened read-only and without touching its
// access time where the system lets us, read with pread.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "platform/base/byte_source.h"

namespace mirnovet {

class ImageFileSource : public ByteSource {
 public:
  // Opens `hostPath`; a file that is not a regular one (a directory, a FIFO,
  // a device) is refused without reading from it. ok() tells, error() gives
  // the errno of the failure (EISDIR, ENODEV for a FIFO or device, ...).
  explicit ImageFileSource(const std::string& hostPath);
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
