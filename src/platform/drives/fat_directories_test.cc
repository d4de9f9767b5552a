// FAT directories read by hand: long-name entries beside 8.3 ones, a FAT32
// root of many clusters, and chains and directories that lead back into
// themselves, on volumes made by mkfs.fat and mcopy.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <ostream>

#include "platform/base/little_endian.h"
#include "platform/drives/open_disk_image.h"
#include "support/disk_images.h"
#include "support/temp_tree.h"

namespace mirnovet {
namespace {

using testing::FatImageOptions;
using testing::TempTree;

// Makes FAT volumes, edits their structures in the image file byte by byte, and checks what
// OpenDiskImage, ListDirectory and Lookup then make of them. The FAT32 tests find the root's chain
// from the boot sector, and one of them redirects a link in it; the floppy tests overwrite the
// first cluster in a directory entry. Offsets are worked out on the intact image, which is opened
// anew after the edit so that the opening under test reads the edited bytes.
const FatImageOptions kFat32 = {32, 40 * 1024, "MANY", 0};

// Opens the file anew on each call, so an edit made in between is seen. Bytes that cannot be read
// stay 0 and no error is given.
std::vector<std::uint8_t> ReadBytes(const std::string& path, std::uint64_t offset,
                                    std::size_t count) {
  std::ifstream in(path, std::ios::binary);
  in.seekg(static_cast<std::streamoff>(offset));
  std::vector<std::uint8_t> bytes(count);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(count));
  return bytes;
}

// The FAT32 volume's layout from its boot sector, to find its root chain.
struct Fat32Layout {
  std::uint64_t fatStart = 0;  // bytes
  std::uint64_t fatBytes = 0;
  std::uint32_t fatCount = 0;
  std::uint64_t clusterBytes = 0;
  std::uint32_t rootCluster = 0;
};

Fat32Layout ReadFat32Layout(const std::string& image) {
  const std::vector<std::uint8_t> boot = ReadBytes(image, 0, 512);
  Fat32Layout layout;
  // The boot sector counts in sectors and the layout in bytes: 32 reserved sectors of 512 bytes
  // put the first FAT at 16384.
  const std::uint32_t sector = Little16(boot, 11);
  layout.fatStart = std::uint64_t{Little16(boot, 14)} * sector;
  layout.fatBytes = std::uint64_t{Little32(boot, 36)} * sector;
  layout.fatCount = boot[16];
  layout.clusterBytes = std::uint64_t{boot[13]} * sector;
  layout.rootCluster = Little32(boot, 44);
  return layout;
}

std::uint32_t Fat32Entry(const std::string& image, const Fat32Layout& layout,
                         std::uint32_t cluster) {
  // An entry is four bytes wide, so that of cluster 2 lies 8 bytes into the FAT. The top four bits
  // are reserved and must be masked off before the link is compared with a cluster number or an
  // end mark.
  return Little32(ReadBytes(image, layout.fatStart + cluster * 4ULL, 4), 0) & 0x0FFFFFFF;
}

// Writes the entry in each copy of the FAT, fatBytes apart; a copy left alone would still give the
// old chain to a reader that uses it. All 32 bits are replaced, the reserved four included.
void SetFat32Entry(const std::string& image, const Fat32Layout& layout, std::uint32_t cluster,
                   std::uint32_t value) {
  for (std::uint32_t fat = 0; fat < layout.fatCount; ++fat) {
    testing::PatchFile(
        image, layout.fatStart + fat * layout.fatBytes + cluster * 4ULL,
        {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
         static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)});
  }
}

// Keeps the listing's order and any duplicates; the loop test compares by both.
std::vector<std::string> Names(const ImageListing& listing) {
  std::vector<std::string> names;
  for (const ImageEntry& entry : listing.entries) names.push_back(entry.ShortName());
  return names;
}

// 150 files under long names, three long-name pieces each, beside 8.3
// names: the root's 600 slots fill several clusters.
void MakeManyNames(const TempTree& tree) {
  // The names are 36 to 38 characters long and a long-name piece holds 13, so each file takes
  // three pieces and its 8.3 entry: 4 slots, 600 for the 150.
  for (int i = 0; i < 150; ++i) {
    tree.WriteFile("content/A file with a long name number " + std::to_string(i) + ".arc",
                   std::string(static_cast<std::size_t>(i), 'x'));
  }
  tree.WriteFile("content/PLAIN.TXT", "plain");
  tree.WriteFile("content/lower.txt", "lower");
  testing::MakeFatImage(tree.At("disk.img"), tree.At("content"), kFat32);
}

TEST(FatDirectories, AFat32RootOfManyClustersListsWhatMdirLists) {
  const TempTree tree;
  MakeManyNames(tree);
  const std::string path = tree.At("disk.img");
  const Fat32Layout layout = ReadFat32Layout(path);
  ASSERT_LT(layout.clusterBytes, 600u * 32) << "the root should take more than one cluster";
  DiskImageOpening opening = OpenDiskImage(path);
  ASSERT_NE(opening.image, nullptr) << DescribeImageFault(opening);
  DiskImage& image = *opening.image;
  EXPECT_EQ(image.Label(), std::optional<std::string>("MANY"));
  const ImageListing& root = image.ListDirectory(image.Root());
  EXPECT_EQ(root.problem, "");
  const testing::MdirListing mdir =
      testing::ListWithMdir(testing::MtoolsVolume(path, kFat32), "::/");
  std::vector<std::string> expected;
  for (const testing::MdirEntry& entry : mdir.entries) expected.push_back(entry.name);
  std::vector<std::string> names = Names(root);
  std::sort(names.begin(), names.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(names, expected);
  // The 150 long names, PLAIN.TXT and lower.txt. The fixed count would catch both listings missing
  // the same entries.
  ASSERT_EQ(root.entries.size(), 152u);
  for (const ImageEntry& entry : root.entries) {
    EXPECT_LE(entry.shortBase.size(), 8u) << entry.ShortName();
    EXPECT_LE(entry.shortExt.size(), 3u) << entry.ShortName();
  }
}

// The root's second cluster leads back to its first: what the two hold is
// listed, once, and the listing says it is not whole.
TEST(FatDirectories, AFat32RootWhoseChainLoopsListsItsClustersOnce) {
  const TempTree tree;
  MakeManyNames(tree);
  const std::string path = tree.At("disk.img");
  std::vector<std::string> whole;
  {
    // Kept in a scope of its own, so that this image is gone before the file is patched.
    DiskImageOpening intact = OpenDiskImage(path);
    ASSERT_NE(intact.image, nullptr);
    whole = Names(intact.image->ListDirectory(intact.image->Root()));
  }
  const Fat32Layout layout = ReadFat32Layout(path);
  const std::uint32_t second = Fat32Entry(path, layout, layout.rootCluster);
  ASSERT_LT(second, 0x0FFFFFF8u) << "the root should take more than one cluster";
  // A third cluster must exist, since the patch cuts off what follows the second; otherwise the
  // looped listing would be no shorter than the whole one.
  ASSERT_LT(Fat32Entry(path, layout, second), 0x0FFFFFF8u) << "and more than two";
  SetFat32Entry(path, layout, second, layout.rootCluster);
  DiskImageOpening opening = OpenDiskImage(path);
  ASSERT_NE(opening.image, nullptr) << DescribeImageFault(opening);
  const ImageListing& root = opening.image->ListDirectory(opening.image->Root());
  EXPECT_NE(root.problem, "");
  const std::vector<std::string> names = Names(root);
  ASSERT_FALSE(names.empty());
  ASSERT_LT(names.size(), whole.size());
  // The names must be the start of the whole listing, in order, so a cluster listed twice fails
  // here. The size check above keeps std::equal from reading past the end of `whole`.
  EXPECT_TRUE(std::equal(names.begin(), names.end(), whole.begin()));
}

// A floppy (root at sector 19, cluster 2 at sector 33, a sector a
// cluster) whose SUB holds INNER, whose entry is then pointed elsewhere.
struct PointedDirectory {
  const char* name;
  std::function<std::uint16_t(std::uint16_t sub)> cluster;  // INNER's first cluster
};

// GoogleTest finds this by argument lookup and prints a failing case by its name instead of the
// bytes of the struct.
void PrintTo(const PointedDirectory& pointed, std::ostream* out) {
  *out << pointed.name;
}

class PointedDirectoryTest : public ::testing::TestWithParam<PointedDirectory> {};

// Every directory walked depth first, with no guard of the walk's own:
// the walk ends, and INNER is a directory that cannot be listed.
TEST_P(PointedDirectoryTest, IsReportedAndTheWalkEnds) {
  const TempTree tree;
  tree.WriteFile("content/SUB/INNER/DEEP.TXT", "deep");
  tree.WriteFile("content/SUB/NEXT.TXT", "next");
  const std::string path = tree.At("disk.img");
  testing::MakeFatImage(path, tree.At("content"), {12, 1440, "LOOPS", 0});
  std::uint16_t sub = 0;
  {
    DiskImageOpening intact = OpenDiskImage(path);
    ASSERT_NE(intact.image, nullptr);
    const std::string_view components[] = {"SUB"};
    sub = static_cast<std::uint16_t>(intact.image->Lookup(components)->firstCluster);
  }
  // INNER's entry among SUB's (".", "..", INNER and NEXT.TXT in mcopy's order).
  const std::uint64_t subAt = (33 + sub - 2) * 512ULL;
  // 0 stands for not found; no entry of SUB can lie there, as even cluster 2 starts at byte 33 *
  // 512 = 16896.
  std::uint64_t inner = 0;
  // 16 slots of 32 bytes are one 512-byte sector, here the whole of SUB's first cluster.
  for (std::uint64_t slot = 0; slot < 16 && inner == 0; ++slot) {
    if (ReadBytes(path, subAt + slot * 32, 11) ==
        std::vector<std::uint8_t>{'I', 'N', 'N', 'E', 'R', ' ', ' ', ' ', ' ', ' ', ' '}) {
      inner = subAt + slot * 32;
    }
  }
  ASSERT_NE(inner, 0u);
  const std::uint16_t to = GetParam().cluster(sub);
  // Bytes 26 and 27 of an entry hold the first cluster, low byte first. The name and the directory
  // attribute stay, so INNER is still found as a directory.
  testing::PatchFile(path, inner + 26,
                     {static_cast<std::uint8_t>(to), static_cast<std::uint8_t>(to >> 8)});
  DiskImageOpening opening = OpenDiskImage(path);
  ASSERT_NE(opening.image, nullptr) << DescribeImageFault(opening);
  DiskImage& image = *opening.image;
  std::vector<std::string> walked;
  // Nothing here remembers visited directories, so the walk ends only if listing INNER gives no
  // entries. An outer listing is still being iterated while inner ones are read, so the references
  // ListDirectory returns must outlast later calls.
  std::function<void(const ImageEntry&, const std::string&)> walk = [&](const ImageEntry& dir,
                                                                        const std::string& at) {
    for (const ImageEntry& entry : image.ListDirectory(dir).entries) {
      walked.push_back(at + entry.ShortName());
      if (entry.isDirectory) walk(entry, at + entry.ShortName() + "\\");
    }
  };
  walk(image.Root(), "");
  std::sort(walked.begin(), walked.end());
  // DEEP.TXT is absent because INNER's entry no longer leads to the cluster that holds it.
  EXPECT_EQ(walked, (std::vector<std::string>{"SUB", "SUB\\INNER", "SUB\\NEXT.TXT"}));
  const std::string_view innerPath[] = {"SUB", "INNER"};
  const ImageListing& listing = image.ListDirectory(*image.Lookup(innerPath));
  EXPECT_TRUE(listing.entries.empty());
  EXPECT_NE(listing.problem, "");
}

// Both targets close a circle: SUB holds INNER again, and the root, which FAT writes as cluster 0
// in a ".." entry, holds SUB and so INNER.
INSTANTIATE_TEST_SUITE_P(Loops, PointedDirectoryTest,
                         ::testing::Values(PointedDirectory{"at_its_own_directory",
                                                            [](std::uint16_t sub) { return sub; }},
                                           PointedDirectory{"at_the_root",
                                                            [](std::uint16_t) { return 0; }}),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace mirnovet
