#include "platform/compressed/inflated_source.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>

#include "platform/compressed/gzip_image.h"
#include "platform/compressed/unpacked_bytes.h"
#include "platform/compressed/zip_image.h"
#include "support/disk_containers.h"
#include "support/held_bytes.h"
#include "support/temp_tree.h"

namespace mirnovet {
namespace {

using testing::FileBytes;
using testing::HeldImage;
using testing::TempTree;

// Bytes that deflate poorly in places and well in others, so that a read
// lands mid-stream anywhere.
std::string ImageBytes(std::size_t size) {
  std::string bytes(size, '\0');
  std::mt19937 random(7);
  for (std::size_t i = 0; i < size; ++i) {
    bytes[i] = (i / 4096) % 3 == 0 ? static_cast<char>(random()) : static_cast<char>(i / 512);
  }
  return bytes;
}

// DISK.IMA gzipped (disk.ima.gz) or zipped (disk.zip).
void Pack(const TempTree& tree, const std::string& form) {
  if (form == "gzip") {
    testing::MakeGzip(tree.At("DISK.IMA"), tree.At("disk.ima.gz"));
  } else {
    testing::MakeZip(tree.At("disk.zip"), {tree.At("DISK.IMA")});
  }
}

// The packed image's bytes, as the container readers give them.
std::unique_ptr<ByteSource> Open(const TempTree& tree, const std::string& form) {
  if (form == "gzip") {
    ImageFile file = HeldImage(tree.At("disk.ima.gz"));
    Unwrapped unwrapped = ProbeGzip(file);
    EXPECT_EQ(unwrapped.error, "");
    return std::move(unwrapped.disk);
  }
  ImageFile file = HeldImage(tree.At("disk.zip"));
  Unwrapped unwrapped = ProbeZip(file);
  EXPECT_EQ(unwrapped.status, UnwrapStatus::kFiles) << unwrapped.error;
  if (unwrapped.files == nullptr) return nullptr;
  Unwrapped member = unwrapped.files->Unpack(0);
  EXPECT_EQ(member.error, "");
  return std::move(member.disk);
}

// Reads that jump ahead and go back give the image's own bytes, gzipped or
// zipped, in memory and past it in a temporary file; nothing is unpacked
// further than a step past the furthest byte read.
TEST(InflatedSourceTest, ReadsThatGoBackGiveTheImagesBytes) {
  const std::size_t size = static_cast<std::size_t>(kUnpackInMemoryLimit) + 3 * 1024 * 1024;
  const std::string image = ImageBytes(size);
  const struct {
    std::uint64_t offset;
    std::size_t length;
  } reads[] = {{512, 512},       {200000, 9000},   {0, 512},  {4096, 70000},  {7000000, 100},
               {6999000, 20000}, {9000000, 65536}, {1000, 3}, {size - 10, 10}};
  for (const std::string form : {"gzip", "zip"}) {
    SCOPED_TRACE(form);
    const TempTree tree;
    tree.WriteFile("DISK.IMA", image);
    Pack(tree, form);
    const std::unique_ptr<ByteSource> disk = Open(tree, form);
    ASSERT_NE(disk, nullptr);
    ASSERT_EQ(disk->Size(), size);
    auto& inflated = dynamic_cast<InflatedSource&>(*disk);
    std::uint64_t furthest = 0;
    for (const auto& read : reads) {
      SCOPED_TRACE(read.offset);
      std::vector<std::uint8_t> bytes(read.length);
      ASSERT_TRUE(disk->ReadAt(read.offset, bytes));
      EXPECT_EQ(std::string(bytes.begin(), bytes.end()), image.substr(read.offset, read.length));
      furthest = std::max(furthest, read.offset + read.length);
      EXPECT_LE(inflated.Unpacked(), std::max<std::uint64_t>(furthest, 64 * 1024) + 64 * 1024);
    }
  }
}

// A gzip member and a ZIP member whose CRC is wrong give their first
// bytes, and fail the read that reaches their end.
TEST(InflatedSourceTest, AWrongCrcFailsTheReadOfTheLastByte) {
  const std::string image = ImageBytes(300000);
  for (const std::string form : {"gzip", "zip"}) {
    SCOPED_TRACE(form);
    const TempTree tree;
    tree.WriteFile("DISK.IMA", image);
    Pack(tree, form);
    std::string packed;
    if (form == "gzip") {
      packed = tree.ReadFile("disk.ima.gz");
      packed[packed.size() - 8] ^= 1;  // the trailer's CRC
      tree.WriteFile("disk.ima.gz", packed);
    } else {
      packed = tree.ReadFile("disk.zip");
      // The CRC in the local header (14) and in the central one (16).
      packed[14] ^= 1;
      packed[packed.find("PK\x01\x02") + 16] ^= 1;
      tree.WriteFile("disk.zip", packed);
    }
    const std::unique_ptr<ByteSource> disk = Open(tree, form);
    ASSERT_NE(disk, nullptr);
    std::vector<std::uint8_t> bytes(1000);
    EXPECT_TRUE(disk->ReadAt(200000, bytes));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), image.substr(200000, 1000));
    EXPECT_FALSE(disk->ReadAt(image.size() - 1, std::span(bytes).first(1)));
    EXPECT_EQ(dynamic_cast<InflatedSource&>(*disk).Fault(), InflateFault::kDamaged);
  }
}

// The size of every file open in this process under `dir`: the unlinked
// temporary files too, which no listing of the directory shows.
std::uint64_t BytesOpenUnder(const std::string& dir) {
  std::uint64_t total = 0;
  for (const auto& link : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code error;
    const std::string target = std::filesystem::read_symlink(link.path(), error).string();
    if (error || !target.starts_with(dir)) continue;
    struct stat status {};
    if (::stat(link.path().c_str(), &status) == 0)
      total += static_cast<std::uint64_t>(status.st_size);
  }
  return total;
}

// A gzipped floppy followed by far more zeros than any floppy holds: its
// first bytes are read without the rest being unpacked or written to the
// temporary directory.
TEST(InflatedSourceTest, AnImageFollowedByZerosIsUnpackedOnlyAsFarAsRead) {
  const TempTree tree;
  tree.MakeDirectory("tmp");
  const std::uint64_t zeros = std::uint64_t{96} << 20;
  tree.WriteFile("DISK.IMA", ImageBytes(1440 * 1024) + std::string(zeros, '\0'));
  const char* saved = std::getenv("TMPDIR");
  const std::string savedValue = saved != nullptr ? saved : "";
  setenv("TMPDIR", tree.At("tmp").c_str(), 1);
  testing::MakeGzip(tree.At("DISK.IMA"), tree.At("disk.ima.gz"));
  std::filesystem::remove(tree.At("DISK.IMA"));
  ImageFile file = HeldImage(tree.At("disk.ima.gz"));
  Unwrapped unwrapped = ProbeGzip(file);
  ASSERT_NE(unwrapped.disk, nullptr) << unwrapped.error;
  ByteSource& disk = *unwrapped.disk;
  EXPECT_EQ(disk.Size(), 1440 * 1024 + zeros);
  std::vector<std::uint8_t> floppy(1440 * 1024);
  EXPECT_TRUE(disk.ReadAt(0, floppy));
  EXPECT_EQ(BytesOpenUnder(tree.At("tmp")), 0u);
  EXPECT_LE(dynamic_cast<InflatedSource&>(disk).Unpacked(), floppy.size() + 64 * 1024);
  if (saved != nullptr) {
    setenv("TMPDIR", savedValue.c_str(), 1);
  } else {
    unsetenv("TMPDIR");
  }
}

// Random bytes, then the zeros of free space up to `size`.
std::string DataThenZeros(std::size_t data, std::size_t size) {
  std::string bytes(size, '\0');
  std::mt19937 random(11);
  for (std::size_t i = 0; i < data; ++i) bytes[i] = static_cast<char>(random());
  return bytes;
}

// With an UnpackAhead on the thread, an image opened is unpacked through
// its data at once, and no further than the free space after it.
TEST(InflatedSourceTest, UnpackingAheadStopsAtTheFreeSpace) {
  constexpr std::size_t kData = 200 * 1024;
  const std::string image = DataThenZeros(kData, 1440 * 1024);
  for (const std::string form : {"gzip", "zip"}) {
    SCOPED_TRACE(form);
    const TempTree tree;
    tree.WriteFile("DISK.IMA", image);
    Pack(tree, form);
    const std::unique_ptr<ByteSource> plain = Open(tree, form);
    ASSERT_NE(plain, nullptr);
    EXPECT_LE(dynamic_cast<InflatedSource&>(*plain).Unpacked(), 68u * 1024);
    const UnpackAhead ahead(512 * 1024);
    const std::unique_ptr<ByteSource> disk = Open(tree, form);
    ASSERT_NE(disk, nullptr);
    const std::uint64_t unpacked = dynamic_cast<InflatedSource&>(*disk).Unpacked();
    EXPECT_GE(unpacked, kData);
    EXPECT_LE(unpacked, kData + 3 * 16 * 1024);
    std::vector<std::uint8_t> bytes(1000);
    ASSERT_TRUE(disk->ReadAt(kData - 500, bytes));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), image.substr(kData - 500, 1000));
  }
}

// What every read gives, and the fault after them: small reads close
// together, so that one ends just short of where the damage is met.
std::vector<std::string> ReadsOf(ByteSource& disk) {
  std::vector<std::string> reads;
  std::vector<std::uint8_t> bytes(16);
  for (std::uint64_t at = 0; at + bytes.size() <= disk.Size(); at += 1024) {
    reads.push_back(disk.ReadAt(at, bytes) ? std::string(bytes.begin(), bytes.end()) : "failed");
  }
  std::vector<std::uint8_t> last(1);
  reads.push_back(disk.ReadAt(disk.Size() - 1, last) ? "last read" : "last failed");
  reads.push_back(std::to_string(static_cast<int>(dynamic_cast<InflatedSource&>(disk).Fault())));
  return reads;
}

// A damaged stream unpacked ahead gives, read by read, what it gives
// unpacked only as read: the same bytes, the same failures, the same
// fault.
TEST(InflatedSourceTest, ADamagedStreamUnpackedAheadReadsAsWithout) {
  const std::string image = DataThenZeros(400 * 1024, 1440 * 1024);
  const struct {
    const char* name;
    std::function<void(std::string& packed)> damage;
  } damages[] = {
      // Random bytes deflate into stored blocks: zeros over one's header
      // make its lengths disagree.
      {"bytes zeroed",
       [](std::string& packed) { packed.replace(packed.size() * 2 / 5, 40000, 40000, '\0'); }},
      {"cut short, the trailer kept",
       [](std::string& packed) {
         packed = packed.substr(0, packed.size() * 7 / 10) + packed.substr(packed.size() - 4);
       }},
  };
  for (const auto& damage : damages) {
    SCOPED_TRACE(damage.name);
    const TempTree tree;
    tree.WriteFile("DISK.IMA", image);
    Pack(tree, "gzip");
    std::string packed = tree.ReadFile("disk.ima.gz");
    damage.damage(packed);
    tree.WriteFile("disk.ima.gz", packed);
    const std::unique_ptr<ByteSource> asRead = Open(tree, "gzip");
    ASSERT_NE(asRead, nullptr);
    const std::vector<std::string> expected = ReadsOf(*asRead);
    // A read in the middle fails, past where the damage was met.
    ASSERT_NE(std::find(expected.begin(), expected.end(), "failed"), expected.end())
        << expected.back();
    const UnpackAhead ahead(512 * 1024);
    const std::unique_ptr<ByteSource> disk = Open(tree, "gzip");
    ASSERT_NE(disk, nullptr);
    EXPECT_EQ(ReadsOf(*disk), expected);
  }
}

// A ZIP member whose directory entry claims more than the limit is
// refused by name before anything is unpacked.
TEST(InflatedSourceTest, AClaimPastTheLimitIsRefusedByName) {
  const TempTree tree;
  tree.WriteFile("DISK.IMA", std::string(100000, 'x'));
  testing::MakeZip(tree.At("disk.zip"), {tree.At("DISK.IMA")});
  const std::shared_ptr<ByteSource> zip = FileBytes(tree.At("disk.zip"));
  std::string problem;
  auto members = ReadZipDirectory(*zip, problem);
  ASSERT_TRUE(members);
  ASSERT_EQ(members->size(), 1u);
  members->at(0).size = kUnpackLimit + 1;
  const Unwrapped unpacked = UnpackZipMember(zip, members->at(0));
  EXPECT_EQ(unpacked.disk, nullptr);
  EXPECT_EQ(unpacked.error, "not a disk image: it unpacks to more than any disk held");
}

}  // namespace
}  // namespace mirnovet
