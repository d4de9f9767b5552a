/*
 * Checks by counting reads that a small archive's head is fetched once and then shared by the
 * format probe and the walk, and that a failed fetch falls back to the source. The sources are in
 * memory and can be made to fail from a chosen offset on.
 */
#include "platform/archives/head_cached_source.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <vector>

#include "platform/archives/archive_content.h"
#include "platform/other_archives/zip_reader.h"
#include "support/other_archive_bytes.h"

namespace mirnovet {
namespace {

// Bytes in memory that count the reads made of them, and fail every read
// that touches `failFrom` and beyond.
class CountedSource final : public ByteSource {
 public:
  // bytes_ must stay declared before memory_, which is built from it.
  explicit CountedSource(std::vector<std::uint8_t> bytes, std::uint64_t failFrom = ~0ULL)
      : bytes_(std::move(bytes)), memory_(bytes_), failFrom_(failFrom) {}
  std::uint64_t Size() const override { return bytes_.size(); }
  bool ReadAt(std::uint64_t offset, std::span<std::uint8_t> buffer) override {
    ++reads;
    // A read may end exactly at failFrom_: with 90, bytes 80 to 89 can be read, but a read of 0 to
    // 90 fails whole.
    if (offset + buffer.size() > failFrom_) return false;
    return memory_.ReadAt(offset, buffer);
  }
  int reads = 0;

 private:
  std::vector<std::uint8_t> bytes_;
  MemoryByteSource memory_;
  std::uint64_t failFrom_;
};

class CountingSink final : public ArchiveMemberSink {
 public:
  void OnMember(const ArchiveMember&) override { ++members; }
  int members = 0;
};

std::vector<std::uint8_t> SmallZip() {
  return testing::ZipArchive({testing::ZipMember("A.TXT", testing::Bytes(300, 'a')),
                              testing::ZipMember("B.TXT", testing::Bytes(500, 'b')),
                              testing::ZipMember("C.TXT", testing::Bytes(700, 'c'))});
}

TEST(HeadCachedSource, TellsASmallZipAndWalksItInOneRead) {
  CountedSource file(SmallZip());
  HeadCachedSource head(file);
  ASSERT_EQ(IdentifyArchive(head), std::optional(ArchiveFormat::kZip));
  CountingSink sink;
  EXPECT_EQ(WalkZip(head, sink).status, WalkStatus::kComplete);
  EXPECT_EQ(sink.members, 3);
  // The first read within the head fetches the whole file, as it is shorter than the head; the
  // probe and the walk are then served from memory.
  EXPECT_EQ(file.reads, 1);
}

TEST(HeadCachedSource, AHeadThatCannotBeReadLeavesEachReadToTheSource) {
  const std::vector<std::uint8_t> bytes = SmallZip();
  // Only the last 10 bytes fail, which is enough to fail the fetch of the whole head.
  CountedSource file(bytes, bytes.size() - 10);
  HeadCachedSource head(file);
  std::vector<std::uint8_t> start(4);
  // Two reads reach the source here: the head's, which fails, and then these 4 bytes on their own.
  ASSERT_TRUE(head.ReadAt(0, start));
  EXPECT_EQ(start, std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 4));
  std::vector<std::uint8_t> end(10);
  EXPECT_FALSE(head.ReadAt(bytes.size() - 10, end));
}

}  // namespace
}  // namespace mirnovet
