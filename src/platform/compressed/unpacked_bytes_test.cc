#include "platform/compressed/unpacked_bytes.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "platform/compressed/gzip_image.h"
#include "support/disk_containers.h"
#include "support/held_bytes.h"
#include "support/temp_tree.h"

namespace mirnovet {
namespace {

using testing::HeldImage;
using testing::ReadWhole;
using testing::TempTree;

// An image too large for memory is unpacked into a temporary file that has
// no name: nothing appears in the temporary directory, or beside the
// original, and the bytes are the image's.
TEST(UnpackedBytesTest, ALargeImageGoesToATemporaryFileWithNoName) {
  const TempTree tree;
  tree.MakeDirectory("tmp");
  tree.MakeDirectory("disk");
  std::string image(static_cast<std::size_t>(kUnpackInMemoryLimit + 12345), '\0');
  for (std::size_t i = 0; i < image.size(); i += 4096) image[i] = static_cast<char>(i / 4096);
  tree.WriteFile("plain.img", image);
  testing::MakeGzip(tree.At("plain.img"), tree.At("disk/big.img.gz"));
  const char* saved = std::getenv("TMPDIR");
  const std::string savedValue = saved != nullptr ? saved : "";
  setenv("TMPDIR", tree.At("tmp").c_str(), 1);
  ImageFile file = HeldImage(tree.At("disk/big.img.gz"));
  Unwrapped unpacked = ProbeGzip(file);
  if (saved != nullptr) {
    setenv("TMPDIR", savedValue.c_str(), 1);
  } else {
    unsetenv("TMPDIR");
  }
  ASSERT_NE(unpacked.disk, nullptr) << unpacked.error;
  EXPECT_TRUE(std::filesystem::is_empty(tree.At("tmp")));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(tree.At("disk")), {}), 1);
  const std::vector<std::uint8_t> bytes = ReadWhole(*unpacked.disk);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), image);
}

}  // namespace
}  // namespace mirnovet
