// A file's bytes held in memory as a byte source, and a source read whole:
// for the tests of the image rooms, which sit below the image file's own
// source.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/byte_source.h"
#include "platform/images/image_file.h"

namespace mirnovet::testing {

class HeldBytes : public ByteSource {
 public:
  explicit HeldBytes(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}
  std::uint64_t Size() const override { return bytes_.size(); }
  bool ReadAt(std::uint64_t offset, std::span<std::uint8_t> buffer) override {
    return MemoryByteSource(bytes_).ReadAt(offset, buffer);
  }

 private:
  std::vector<std::uint8_t> bytes_;
};

inline std::unique_ptr<ByteSource> FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::make_unique<HeldBytes>(
      std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {}));
}

// The file at `path` as a container reader is handed bytes unpacked from
// another: held in memory, with no host path.
inline ImageFile HeldImage(const std::string& path) {
  return {FileBytes(path), ""};
}

inline ImageFile HeldImage(std::vector<std::uint8_t> bytes) {
  return {std::make_unique<HeldBytes>(std::move(bytes)), ""};
}

inline std::vector<std::uint8_t> ReadWhole(ByteSource& source) {
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(source.Size()));
  EXPECT_TRUE(source.ReadAt(0, bytes));
  return bytes;
}

}  // namespace mirnovet::testing
