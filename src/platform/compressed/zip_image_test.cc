#include "platform/compressed/zip_image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "platform/compressed/inflated_source.h"
#include "platform/compressed/unpacked_bytes.h"
#include "support/disk_containers.h"
#include "support/held_bytes.h"
#include "support/temp_tree.h"

namespace mirnovet {
namespace {

using testing::FileBytes;
using testing::TempTree;

TEST(ZipTest, ADamagedMemberIsRefusedWithItsReason) {
  const TempTree tree;
  tree.WriteFile("DISK.IMA", std::string(20000, 'x') + "end");
  testing::MakeZip(tree.At("disk.zip"), {tree.At("DISK.IMA")});
  std::string zip = tree.ReadFile("disk.zip");
  const std::unique_ptr<ByteSource> whole = FileBytes(tree.At("disk.zip"));
  std::string problem;
  const auto members = ReadZipDirectory(*whole, problem);
  ASSERT_TRUE(members);
  ASSERT_EQ(members->size(), 1u);
  EXPECT_EQ(members->at(0).name, "DISK.IMA");
  // A byte of the deflated data changed: the CRC or the stream fails.
  const std::size_t local = static_cast<std::size_t>(members->at(0).localHeader);
  const auto field = [&](std::size_t at) {
    return static_cast<std::uint8_t>(zip[at]) | static_cast<std::uint8_t>(zip[at + 1]) << 8;
  };
  zip[local + 30 + field(local + 26) + field(local + 28) + 10] ^= 0x55;
  tree.WriteFile("bad.zip", zip);
  const std::shared_ptr<ByteSource> bad = FileBytes(tree.At("bad.zip"));
  const Unwrapped unpacked = UnpackZipMember(bad, members->at(0));
  EXPECT_EQ(unpacked.disk, nullptr);
  EXPECT_TRUE(unpacked.error.starts_with("not a disk image: a damaged ZIP file")) << unpacked.error;
}

// A member that inflates past the size its directory entry gives is
// refused there, before the rest is unpacked (here into a temporary
// directory that cannot take it).
TEST(ZipTest, AMemberLongerThanItsDirectorySaysIsNotUnpackedFurther) {
  const TempTree tree;
  tree.WriteFile("DISK.IMA", std::string(static_cast<std::size_t>(kUnpackInMemoryLimit) * 2, '\0'));
  testing::MakeZip(tree.At("disk.zip"), {tree.At("DISK.IMA")});
  const std::shared_ptr<ByteSource> zipHeld = FileBytes(tree.At("disk.zip"));
  std::string problem;
  auto members = ReadZipDirectory(*zipHeld, problem);
  ASSERT_TRUE(members);
  ASSERT_EQ(members->size(), 1u);
  members->at(0).size = 720 * 1024;
  const char* saved = std::getenv("TMPDIR");
  const std::string savedValue = saved != nullptr ? saved : "";
  setenv("TMPDIR", tree.At("none").c_str(), 1);
  const Unwrapped unpacked = UnpackZipMember(zipHeld, members->at(0));
  ASSERT_NE(unpacked.disk, nullptr) << unpacked.error;
  // Its last byte is where the stream had to end.
  std::vector<std::uint8_t> whole(720 * 1024);
  const bool read = unpacked.disk->ReadAt(0, whole);
  if (saved != nullptr) {
    setenv("TMPDIR", savedValue.c_str(), 1);
  } else {
    unsetenv("TMPDIR");
  }
  EXPECT_FALSE(read);
  auto& inflated = dynamic_cast<InflatedSource&>(*unpacked.disk);
  EXPECT_EQ(DescribeInflateFault(inflated.Fault(), Framing::kRawDeflate),
            std::string("not a disk image: a damaged ZIP file (member longer than the directory "
                        "says)"));
  EXPECT_LE(inflated.Unpacked(), std::uint64_t{720 * 1024});
}

// A file of 64 MiB that starts as a ZIP and ends in an end record, all else
// zeros; it says how much it was asked for at once.
class ClaimingZip : public ByteSource {
 public:
  std::uint64_t Size() const override { return kSize; }
  bool ReadAt(std::uint64_t offset, std::span<std::uint8_t> buffer) override {
    largestRead = std::max(largestRead, buffer.size());
    std::fill(buffer.begin(), buffer.end(), std::uint8_t{0});
    const std::uint8_t head[] = {'P', 'K', 3, 4};
    // The end record: no comment, one entry, the directory at 16.
    const std::uint8_t end[22] = {'P', 'K', 5, 6, 0, 0,  0, 0, 1, 0, 1,
                                  0,   0,   0, 0, 3, 16, 0, 0, 0, 0, 0};
    for (std::uint64_t at = offset; at < std::min<std::uint64_t>(offset + buffer.size(), 4); ++at) {
      buffer[at - offset] = head[at];
    }
    for (std::uint64_t at = std::max(offset, kSize - sizeof end); at < offset + buffer.size();
         ++at) {
      buffer[at - offset] = end[at - (kSize - sizeof end)];
    }
    return true;
  }
  std::size_t largestRead = 0;

 private:
  static constexpr std::uint64_t kSize = std::uint64_t{64} << 20;
};

// A file of 64 MiB that starts as a ZIP and whose end record claims a
// directory of 48 MiB: the claim is refused, never read into
// memory.
TEST(ZipTest, AnOversizedCentralDirectoryIsNotReadIntoMemory) {
  ClaimingZip zip;
  std::string problem;
  const auto members = ReadZipDirectory(zip, problem);
  ASSERT_TRUE(members);
  EXPECT_TRUE(members->empty());
  EXPECT_EQ(problem, "not a disk image: a damaged ZIP file (central directory too large)");
  EXPECT_LE(zip.largestRead, std::size_t{1} << 20);
}

}  // namespace
}  // namespace mirnovet
