/*
 * Checks the fingerprints of image files and directories against real files in a temporary tree.
 * File times are set by hand, so that a differing fingerprint can be put down to the bytes, the
 * size or the time alone. Recorded fingerprints of the earlier kind are built by a separate copy
 * of the byte hash and handed to SameDisk along with a fresh one. The directory tests change
 * entries step by step and compare the fingerprints before and after.
 */
#include "collection/disk_fingerprint.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "support/temp_tree.h"

namespace mirnovet {
namespace {

using testing::TempTree;

TEST(DiskFingerprintTest, AnImageChangedAtEitherEndOrInSizeIsAnotherDisk) {
  TempTree tree;
  const std::string image(300 * 1024, 'a');
  tree.WriteFile("disk.img", image);
  tree.SetTime("disk.img", "1995-06-01 12:00");
  CollectionFailure failure;
  const std::string first = FingerprintImageFile(tree.At("disk.img"), failure);
  ASSERT_FALSE(failure);
  EXPECT_TRUE(first.starts_with("file:307200:")) << first;
  EXPECT_EQ(FingerprintImageFile(tree.At("disk.img"), failure), first);
  struct Case {
    const char* name;
    std::string bytes;
  };
  std::string head = image, tail = image, middle = image;
  head[10] = 'b';
  // Offset 307190 lies in the tail, which starts at 307200 - 65536 = 241664; the middle, 153600,
  // lies in neither end.
  tail[image.size() - 10] = 'b';
  middle[image.size() / 2] = 'b';
  // The longer image has the same two ends, all a, so its fingerprint differs only by 307201 in
  // place of 307200.
  const Case cases[] = {{"first 64 KiB", head}, {"last 64 KiB", tail}, {"size", image + "a"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tree.WriteFile("disk.img", c.bytes);
    tree.SetTime("disk.img", "1995-06-01 12:00");  // the time kept: the bytes tell
    EXPECT_NE(FingerprintImageFile(tree.At("disk.img"), failure), first);
  }
  // A change between the ends shows only in the time.
  tree.WriteFile("disk.img", middle);
  tree.SetTime("disk.img", "1995-06-01 12:00");
  EXPECT_EQ(FingerprintImageFile(tree.At("disk.img"), failure), first);
  tree.SetTime("disk.img", "1995-06-01 12:01");
  EXPECT_NE(FingerprintImageFile(tree.At("disk.img"), failure), first);
  tree.WriteFile("small.img", "x");
  EXPECT_TRUE(FingerprintImageFile(tree.At("small.img"), failure).starts_with("file:1:"));
  EXPECT_EQ(FingerprintImageFile(tree.At("none.img"), failure), "");
  EXPECT_EQ(failure.code, CollectionError::kCannotOpen);
  // A directory can be opened for reading, so it is the regular-file check that refuses this one.
  EXPECT_EQ(FingerprintImageFile(tree.path(), failure), "");
}

// The fingerprint collections held before the wide hash: FNV-1a over the
// two ends, written out here so that a change of the code cannot follow it.
std::string ByteHashFingerprint(const std::string& bytes, const std::string& sizeAndTime) {
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  const auto mix = [&](std::string_view part) {
    for (const char c : part) {
      hash ^= static_cast<unsigned char>(c);
      hash *= 0x100000001b3ULL;
    }
  };
  const auto add = [&](std::string_view part) {
    char size[8];
    // The length goes ahead of each part, lowest byte first, as FingerprintBuilder::Add writes it.
    for (int i = 0; i < 8; ++i) size[i] = static_cast<char>(std::int64_t(part.size()) >> (8 * i));
    mix(std::string_view(size, 8));
    mix(part);
  };
  const std::size_t end = 64 * 1024;
  add(std::string_view(bytes).substr(0, end));
  // At 64 KiB or less the tail is empty, but its length of zero is still mixed in.
  add(bytes.size() > end ? std::string_view(bytes).substr(bytes.size() - end) : "");
  char hex[20];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
  return sizeAndTime + hex;
}

TEST(DiskFingerprintTest, AFingerprintOfTheEarlierKindStillKnowsItsDisk) {
  TempTree tree;
  std::string image(200 * 1024, 'a');
  image[5] = 'q';
  tree.WriteFile("disk.img", image);
  tree.SetTime("disk.img", "1995-06-01 12:00");
  CollectionFailure failure;
  const std::string fresh = FingerprintImageFile(tree.At("disk.img"), failure);
  ASSERT_NE(fresh.find(":xxh3-"), std::string::npos) << fresh;
  // Everything up to and with the last colon, which SameDisk requires to be equal in both texts.
  const std::string sizeAndTime = fresh.substr(0, fresh.rfind(':') + 1);
  const std::string recorded = ByteHashFingerprint(image, sizeAndTime);
  EXPECT_TRUE(SameDisk(fresh, fresh, tree.At("disk.img")));
  EXPECT_TRUE(SameDisk(recorded, fresh, tree.At("disk.img")));
  std::string other = image;
  other[6] = 'q';
  // Size and time agree here, so SameDisk has to read the file, and the hash of its ends decides.
  EXPECT_FALSE(SameDisk(ByteHashFingerprint(other, sizeAndTime), fresh, tree.At("disk.img")));
  // These two fail on their text alone, before the file is opened.
  EXPECT_FALSE(SameDisk("file:1:2:0123456789abcdef", fresh, tree.At("disk.img")));
  EXPECT_FALSE(SameDisk("dir:0123456789abcdef", fresh, tree.At("disk.img")));
}

TEST(DiskFingerprintTest, ADirectorysFingerprintTellsItsFieldsApart) {
  FingerprintBuilder ab, a_b;
  // The builders mix 2 ab 1 c and 1 a 2 bc: the same letters, told apart by the lengths.
  ab.Add("ab");
  ab.Add("c");
  a_b.Add("a");
  a_b.Add("bc");
  EXPECT_NE(ab.DirectoryFingerprint(), a_b.DirectoryFingerprint());
  EXPECT_TRUE(ab.DirectoryFingerprint().starts_with("dir:"));
  EXPECT_EQ(ab.DirectoryFingerprint().size(), 4u + 16u);
}

// A directory is the same disk while nothing below it is added, removed,
// resized or touched, at any depth.
TEST(DiskFingerprintTest, ADirectoryChangesWithAnyEntryBelowIt) {
  TempTree tree;
  tree.WriteFile("disk/A.ARC", "aaaa");
  tree.WriteFile("disk/SUB/B.ARC", "bbbb");
  tree.SetTime("disk/A.ARC", "1995-06-01 12:00");
  tree.SetTime("disk/SUB/B.ARC", "1995-06-01 12:00");
  const std::string first = FingerprintDirectory(tree.At("disk"));
  EXPECT_TRUE(first.starts_with("dir:")) << first;
  EXPECT_EQ(FingerprintDirectory(tree.At("disk")), first);
  struct Case {
    const char* name;
    std::function<void()> change;
  };
  const Case cases[] = {
      {"touched below", [&] { tree.SetTime("disk/SUB/B.ARC", "1995-06-01 12:01"); }},
      {"rewritten longer", [&] { tree.WriteFile("disk/A.ARC", "aaaaa"); }},
      {"added", [&] { tree.WriteFile("disk/SUB/C.ARC", ""); }},
  };
  // The changes add up from case to case, so each is measured against the fingerprint taken just
  // before it.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string before = FingerprintDirectory(tree.At("disk"));
    c.change();
    EXPECT_NE(FingerprintDirectory(tree.At("disk")), before);
  }
  // Where the disk lies is no part of it.
  std::filesystem::rename(tree.At("disk"), tree.At("moved"));
  // Entry names are hashed from below the root, and the rename leaves the entries' own sizes and
  // times as they were.
  const std::string moved = FingerprintDirectory(tree.At("moved"));
  std::filesystem::rename(tree.At("moved"), tree.At("disk"));
  EXPECT_EQ(FingerprintDirectory(tree.At("disk")), moved);
}

TEST(DiskFingerprintTest, ADiskFileIsDescribedByWhatItIs) {
  TempTree tree;
  tree.WriteFile("disk/A.ARC", "aaaa");
  tree.WriteFile("disk.img", std::string(1000, 'x'));
  DiskRecord directory{.path = tree.At("disk")};
  ASSERT_FALSE(DescribeDiskFile(directory));
  EXPECT_EQ(directory.form, "directory");
  EXPECT_EQ(directory.fingerprint, FingerprintDirectory(tree.At("disk")));
  DiskRecord image{.path = tree.At("disk.img")};
  ASSERT_FALSE(DescribeDiskFile(image));
  EXPECT_EQ(image.form, "image");
  EXPECT_EQ(image.size, 1000u);
  CollectionFailure failure;
  EXPECT_EQ(image.fingerprint, FingerprintImageFile(tree.At("disk.img"), failure));
  EXPECT_NE(image.mtimeNs, 0);
  // stat fails on a missing path, which sends it down the image branch, where the open gives
  // kCannotOpen.
  DiskRecord missing{.path = tree.At("none.img")};
  EXPECT_EQ(DescribeDiskFile(missing).code, CollectionError::kCannotOpen);
}

}  // namespace
}  // namespace mirnovet
