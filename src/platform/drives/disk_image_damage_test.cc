// Damaged images: what can be read is listed, reads of what cannot fail,
// and nothing hangs. The damage is done by hand to a floppy made by
// mkfs.fat, whose layout is fixed: boot sector, two FATs of 9 sectors from
// sector 1, the root's 14 sectors from 19, cluster 2 at sector 33, one
// sector a cluster.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>

#include "platform/drives/open_disk_image.h"
#include "support/disk_images.h"
#include "support/disk_kinds.h"
#include "support/temp_tree.h"

namespace mirnovet {
namespace {

using testing::TempTree;

constexpr std::uint64_t kSector = 512;
constexpr std::uint64_t kFat1 = 1 * kSector;
constexpr std::uint64_t kFat2 = 10 * kSector;
constexpr std::uint64_t kRoot = 19 * kSector;
constexpr std::uint64_t kEntry = 32;

// mcopy copies in name order, so: A.TXT holds cluster 2, BIG.BIN 3-8,
// SUB 9 and SUB\IN.TXT 10; the root holds the label, A.TXT, BIG.BIN, SUB.
void MakeFloppy(const TempTree& tree) {
  tree.WriteFile("content/A.TXT", "small\n");
  tree.WriteFile("content/BIG.BIN", std::string(3000, 'b'));
  tree.WriteFile("content/SUB/IN.TXT", "inside\n");
  testing::MakeFatImage(tree.At("disk.img"), tree.At("content"), {12, 1440, "DAMAGED", 0});
}

void SetFat12(const std::string& image, std::uint32_t cluster, std::uint16_t value) {
  for (const std::uint64_t fat : {kFat1, kFat2}) {
    const std::uint64_t at = fat + cluster * 3 / 2;
    const std::string bytes = [&] {
      std::ifstream in(image, std::ios::binary);
      in.seekg(static_cast<std::streamoff>(at));
      std::string two(2, '\0');
      in.read(two.data(), 2);
      return two;
    }();
    auto low = static_cast<std::uint8_t>(bytes[0]);
    auto high = static_cast<std::uint8_t>(bytes[1]);
    if (cluster & 1) {
      low = static_cast<std::uint8_t>((low & 0x0F) | ((value << 4) & 0xF0));
      high = static_cast<std::uint8_t>(value >> 4);
    } else {
      low = static_cast<std::uint8_t>(value);
      high = static_cast<std::uint8_t>((high & 0xF0) | ((value >> 8) & 0x0F));
    }
    testing::PatchFile(image, at, {low, high});
  }
}

bool ReadsWhole(DiskImage& image, const ImageEntry& file) {
  std::unique_ptr<ByteSource> source = image.OpenFile(file);
  if (!source) return false;
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(source->Size()));
  return source->ReadAt(0, bytes);
}

struct DamageCase {
  const char* name;
  std::function<void(const std::string&)> damage;
  std::vector<std::string> rootNames;  // listed in the root
  std::vector<std::string> readable;   // of those, the files that read whole
  bool subListed = true;               // SUB lists IN.TXT
};

void PrintTo(const DamageCase& damage, std::ostream* out) {
  *out << damage.name;
}

class DamagedImageTest : public ::testing::TestWithParam<DamageCase> {};

TEST_P(DamagedImageTest, ListsWhatCanBeRead) {
  const DamageCase& param = GetParam();
  const TempTree tree;
  MakeFloppy(tree);
  param.damage(tree.At("disk.img"));
  DiskImageOpening opening = OpenDiskImage(tree.At("disk.img"));
  ASSERT_NE(opening.image, nullptr) << DescribeImageFault(opening);
  DiskImage& image = *opening.image;
  const ImageListing& root = image.ListDirectory(image.Root());
  std::vector<std::string> names;
  std::vector<std::string> readable;
  for (const ImageEntry& entry : root.entries) {
    names.push_back(entry.ShortName());
    if (!entry.isDirectory && ReadsWhole(image, entry)) readable.push_back(entry.ShortName());
  }
  EXPECT_EQ(names, param.rootNames);
  EXPECT_EQ(readable, param.readable);
  const std::string_view sub[] = {"SUB"};
  const std::optional<ImageEntry> subEntry = image.Lookup(sub);
  ASSERT_TRUE(subEntry);
  const ImageListing& listing = image.ListDirectory(*subEntry);
  EXPECT_EQ(!listing.entries.empty() && listing.entries[0].ShortName() == "IN.TXT",
            param.subListed);
  if (!param.subListed) {
    EXPECT_NE(listing.problem, "");
  }
  image.BytesFree();
}

const std::vector<std::string> kAll = {"A.TXT", "BIG.BIN", "SUB"};

INSTANTIATE_TEST_SUITE_P(
    Damage, DamagedImageTest,
    ::testing::Values(
        DamageCase{"Intact", [](const std::string&) {}, kAll, {"A.TXT", "BIG.BIN"}},
        DamageCase{"ChainLoops", [](const std::string& i) { SetFat12(i, 5, 3); }, kAll, {"A.TXT"}},
        DamageCase{"ChainRunsPastTheEnd",
                   [](const std::string& i) { SetFat12(i, 5, 0xF00); },
                   kAll,
                   {"A.TXT"}},
        DamageCase{
            "ChainEndsEarly", [](const std::string& i) { SetFat12(i, 4, 0xFFF); }, kAll, {"A.TXT"}},
        DamageCase{"ChainIntoAFreeCluster",
                   [](const std::string& i) { SetFat12(i, 4, 0); },
                   kAll,
                   {"A.TXT"}},
        DamageCase{"DirectoryChainLoops",
                   [](const std::string& i) { SetFat12(i, 9, 9); },
                   kAll,
                   {"A.TXT", "BIG.BIN"}},
        // The library's own listing leaves these out; DOS listed them. The
        // library will not open the last one either, so it is listed and
        // its read fails, which the run reports.
        DamageCase{"SizePastTheEnd",
                   [](const std::string& i) {
                     testing::PatchFile(i, kRoot + 2 * kEntry + 28, {0x80, 0xF0, 0xFA, 0x02});
                   },
                   kAll,
                   {"A.TXT"}},
        DamageCase{"FirstClusterPastTheEnd",
                   [](const std::string& i) {
                     testing::PatchFile(i, kRoot + 2 * kEntry + 26, {0xF0, 0x0F});
                   },
                   kAll,
                   {"A.TXT"}},
        DamageCase{"NameWithACharacterDosRefuses",
                   [](const std::string& i) { testing::PatchFile(i, kRoot + 1 * kEntry, {'+'}); },
                   {"+.TXT", "BIG.BIN", "SUB"},
                   {"BIG.BIN"}},
        DamageCase{"SizePastItsClusters",
                   [](const std::string& i) {
                     testing::PatchFile(i, kRoot + 2 * kEntry + 28, {0x00, 0x20, 0x00, 0x00});
                   },
                   kAll,
                   {"A.TXT"}},
        // Cut after BIG.BIN's last cluster: SUB's cluster is gone.
        DamageCase{"CutShort",
                   [](const std::string& i) { std::filesystem::resize_file(i, 40 * kSector); },
                   kAll,
                   {"A.TXT", "BIG.BIN"},
                   false},
        DamageCase{"CutInsideAFile",
                   [](const std::string& i) { std::filesystem::resize_file(i, 36 * kSector); },
                   kAll,
                   {"A.TXT"},
                   false}),
    [](const auto& test) { return std::string(test.param.name); });

// The library's walk ends quietly where a chain leaves the volume or loops:
// the entries before are listed, and the listing says that it is not whole.
TEST(DamagedImage, ADirectoryChainThatLeavesTheVolumeOrLoopsIsReportedBroken) {
  for (const std::uint16_t next : {std::uint16_t{0xF00}, std::uint16_t{9}, std::uint16_t{0xFFF}}) {
    SCOPED_TRACE(next);
    const TempTree tree;
    MakeFloppy(tree);
    SetFat12(tree.At("disk.img"), 9, next);  // SUB's one cluster
    DiskImageOpening opening = OpenDiskImage(tree.At("disk.img"));
    ASSERT_NE(opening.image, nullptr);
    const std::string_view sub[] = {"SUB"};
    const ImageListing& listing = opening.image->ListDirectory(*opening.image->Lookup(sub));
    ASSERT_FALSE(listing.entries.empty());
    EXPECT_EQ(listing.entries[0].ShortName(), "IN.TXT");
    EXPECT_EQ(listing.problem.empty(), next == 0xFFF) << listing.problem;
  }
}

TEST(DamagedImage, CutInsideTheRootOrFatOpensOrIsRefusedButNeverHangs) {
  for (const std::uint64_t size : {kSector, 5 * kSector, 20 * kSector}) {
    const TempTree tree;
    MakeFloppy(tree);
    std::filesystem::resize_file(tree.At("disk.img"), size);
    DiskImageOpening opening = OpenDiskImage(tree.At("disk.img"));
    if (!opening.image) {
      EXPECT_EQ(opening.fault, ImageFault::kUnknownKind) << size;
      EXPECT_EQ(DescribeImageFault(opening), "not a disk image of a known kind");
      continue;
    }
    const ImageListing& root = opening.image->ListDirectory(opening.image->Root());
    for (const ImageEntry& entry : root.entries) {
      if (!entry.isDirectory) ReadsWhole(*opening.image, entry);
    }
    opening.image->BytesFree();
  }
}

// A CD image cut inside a file's extent, or whose root claims more than the
// image holds. The places come from an intact copy of the image.
TEST(DamagedImage, CdCutShortListsItsDirectoriesAndRefusesTheLostBytes) {
  const TempTree tree;
  tree.WriteFile("content/A.TXT", "small\n");
  tree.WriteFile("content/Z.BIN", std::string(5000, 'z'));
  testing::MakeIsoImage(tree.At("cd.iso"), tree.At("content"), {"CD", true});
  std::uint64_t cut = 0;
  {
    DiskImageOpening intact = OpenDiskImage(tree.At("cd.iso"));
    ASSERT_NE(intact.image, nullptr);
    const std::string_view z[] = {"Z.BIN"};
    cut = intact.image->Lookup(z)->node * 2048 + 100;
  }
  std::filesystem::resize_file(tree.At("cd.iso"), cut);
  DiskImageOpening opening = OpenDiskImage(tree.At("cd.iso"));
  ASSERT_NE(opening.image, nullptr);
  DiskImage& image = *opening.image;
  const ImageListing& root = image.ListDirectory(image.Root());
  EXPECT_EQ(root.problem, "");
  ASSERT_EQ(root.entries.size(), 2u);
  const std::string_view a[] = {"A.TXT"};
  const std::string_view z[] = {"Z.BIN"};
  EXPECT_TRUE(ReadsWhole(image, *image.Lookup(a)));
  EXPECT_FALSE(ReadsWhole(image, *image.Lookup(z)));
  std::unique_ptr<ByteSource> part = image.OpenFile(*image.Lookup(z));
  std::uint8_t first[100];
  EXPECT_TRUE(part->ReadAt(0, first)) << "the bytes before the cut are there";
}

TEST(DamagedImage, CdDirectoryPastTheEndIsReportedNotRead) {
  const TempTree tree;
  tree.WriteFile("content/A.TXT", "small\n");
  testing::MakeIsoImage(tree.At("cd.iso"), tree.At("content"), {"CD", false});
  // The root's record in the primary descriptor: data length at 156 + 10.
  testing::PatchFile(tree.At("cd.iso"), 16 * 2048 + 156 + 10, {0x00, 0x00, 0x00, 0x7F});
  DiskImageOpening opening = OpenDiskImage(tree.At("cd.iso"));
  ASSERT_NE(opening.image, nullptr);
  const ImageListing& root = opening.image->ListDirectory(opening.image->Root());
  EXPECT_NE(root.problem, "");
  ASSERT_FALSE(root.entries.empty()) << "what lies before the end is listed";
  EXPECT_EQ(root.entries[0].ShortName(), "A.TXT");
}

struct CutFloppy {
  const char* name;
  std::function<void(const std::string& image, const std::string& from)> make;
};

void PrintTo(const CutFloppy& floppy, std::ostream* out) {
  *out << floppy.name;
}

class CutFloppyTest : public ::testing::TestWithParam<CutFloppy> {};

// A 160K floppy dumped only up to its 64th sector: the file before the cut
// reads, the one that runs past it is listed and fails its read, with a
// BPB or without one (DOS 1.x).
TEST_P(CutFloppyTest, GivesWhatLiesBeforeTheCut) {
  const TempTree tree;
  tree.WriteFile("content/A.TXT", "small\n");
  tree.WriteFile("content/BIG.BIN", std::string(60000, 'b'));
  GetParam().make(tree.At("disk.img"), tree.At("content"));
  std::filesystem::resize_file(tree.At("disk.img"), 64 * kSector);
  DiskImageOpening opening = OpenDiskImage(tree.At("disk.img"));
  ASSERT_NE(opening.image, nullptr) << DescribeImageFault(opening);
  DiskImage& image = *opening.image;
  std::vector<std::string> names;
  std::vector<std::string> readable;
  for (const ImageEntry& entry : image.ListDirectory(image.Root()).entries) {
    names.push_back(entry.ShortName());
    if (ReadsWhole(image, entry)) readable.push_back(entry.ShortName());
  }
  EXPECT_EQ(names, (std::vector<std::string>{"A.TXT", "BIG.BIN"}));
  EXPECT_EQ(readable, std::vector<std::string>{"A.TXT"});
}

INSTANTIATE_TEST_SUITE_P(
    Cut, CutFloppyTest,
    ::testing::Values(CutFloppy{"with_a_bpb",
                                [](const std::string& image, const std::string& from) {
                                  testing::MakeFatImage(image, from, {12, 160, "CUT", 0});
                                }},
                      CutFloppy{"dos1x",
                                [](const std::string& image, const std::string& from) {
                                  testing::MakeDos1Floppy(image, from, "CUT", 160);
                                }}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace mirnovet
