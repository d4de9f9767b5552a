// The bytes of an image unpacked from a compressed or archived one: held in
// memory while they are few, and moved into an unlinked temporary file once
// they grow past that, so that nothing is ever written beside the original
// and nothing is left behind when the program ends.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/base/byte_source.h"

namespace mirnovet {

// Floppy images (2.88 MB at most) stay in memory; CDs and hard disks go to
// a temporary file.
inline constexpr std::uint64_t kUnpackInMemoryLimit = 8 * 1024 * 1024;
// More than any disk of DOS's day held: a larger result is taken for a
// compression bomb and refused.
inline constexpr std::uint64_t kUnpackLimit = std::uint64_t{4} * 1024 * 1024 * 1024;

class UnpackedBytes {
 public:
  UnpackedBytes() = default;
  ~UnpackedBytes();
  UnpackedBytes(const UnpackedBytes&) = delete;
  UnpackedBytes& operator=(const UnpackedBytes&) = delete;

  // Adds bytes at the end; false (with error() set) when they cannot be
  // kept: past kUnpackLimit, or the temporary file cannot be made or
  // written.
  bool Append(std::span<const std::uint8_t> bytes);
  std::uint64_t size() const { return size_; }
  // Fills `buffer` from what was appended; false past the end or when the
  // temporary file cannot be read.
  bool ReadAt(std::uint64_t offset, std::span<std::uint8_t> buffer) const;
  const std::string& error() const { return error_; }

  // The bytes as a source; the UnpackedBytes is spent.
  std::unique_ptr<ByteSource> Finish();

 private:
  bool Spill();

  std::vector<std::uint8_t> memory_;
  int fd_ = -1;
  std::uint64_t size_ = 0;
  std::string error_;
};

// Bytes owned in memory.
class OwnedByteSource : public ByteSource {
 public:
  explicit OwnedByteSource(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}
  std::uint64_t Size() const override { return bytes_.size(); }
  bool ReadAt(std::uint64_t offset, std::span<std::uint8_t> buffer) override {
    return MemoryByteSource(bytes_).ReadAt(offset, buffer);
  }

 private:
  std::vector<std::uint8_t> bytes_;
};

}  // namespace mirnovet
