// Bytes to be read at any offset: a file, a disk image, a file inside an
// image, or a buffer in memory. Archive readers and image readers both read
// through it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace mirnovet {

// ReadAt fills exactly `buffer.size()` bytes from `offset` and returns false
// when it cannot (read error, or the source shrank since Size was taken).
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual std::uint64_t Size() const = 0;
  virtual bool ReadAt(std::uint64_t offset, std::span<std::uint8_t> buffer) = 0;
  // The bytes [offset, offset + length) where the source holds them in
  // memory already, valid while it lives, so that a reader need not copy
  // them; empty where it does not hold them all.
  virtual std::span<const std::uint8_t> HeldAt(std::uint64_t /*offset*/,
                                               std::size_t /*length*/) const {
    return {};
  }
};

// Bytes held in memory (tests, fuzzing, small unpacked images).
class MemoryByteSource : public ByteSource {
 public:
  explicit MemoryByteSource(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  std::uint64_t Size() const override { return bytes_.size(); }
  bool ReadAt(std::uint64_t offset, std::span<std::uint8_t> buffer) override;

 private:
  std::span<const std::uint8_t> bytes_;
};

}  // namespace mirnovet
