// A compressed disk whose first bytes show what volume it is opens with
// only its start unpacked: the containers told by their end are not looked
// for, and the disk reads as the plain image does.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "platform/compressed/inflated_source.h"
#include "platform/drives/open_disk_image.h"
#include "support/disk_containers.h"
#include "support/disk_images.h"
#include "support/disk_kinds.h"
#include "support/temp_tree.h"

namespace mirnovet {
namespace {

using testing::TempTree;

// Makes disks of several kinds, packs each with gzip or ZIP, and opens both the plain and the
// packed file. The two openings must agree in volume count, label and root names, while a
// process-wide counter of unpacked bytes, read before and after the packed opening, shows how much
// of the disk that opening cost. Each kind is a row with a function that builds the image from a
// content directory, and the suite runs every row with both packings.
struct HeldDisk {
  const char* name;
  std::function<void(const std::string& image, const std::string& from)> make;
};

// Disks far larger than what opening them reads.
const HeldDisk kHeldDisks[] = {
    {"fat_floppy",
     [](const std::string& image, const std::string& from) {
       testing::MakeFatImage(image, from, {12, 1440, "HELD", 0});
     }},
    {"dos1_floppy", [](const std::string& image,
                       const std::string& from) { testing::MakeDos1Floppy(image, from, "", 320); }},
    {"mbr_hard_disk",
     [](const std::string& image, const std::string& from) {
       testing::MakeFatImage(image, from, {16, 16 * 1024, "HELD", 63});
     }},
    {"iso",
     [](const std::string& image, const std::string& from) {
       // A file large enough that the CD is several times what is read
       // to open it.
       std::string big;
       // Adds numbered lines until the text reaches 4 MiB (4194304 bytes); the rising multiples
       // make each line different.
       for (std::uint64_t i = 0; big.size() < 4u << 20; ++i)
         big += std::to_string(i * 7919) + "\r\n";
       // The temporary stream closes at the end of this statement, so the file is complete before
       // the CD is made from its directory.
       std::ofstream(from + "/BIG.TXT", std::ios::binary) << big;
       testing::MakeIsoImage(image, from, {"HELD"});
     }},
};

// Keeps the listing's order, so the comparison of two disks covers the order of their entries too.
std::vector<std::string> RootNames(DiskImage& image) {
  std::vector<std::string> names;
  for (const ImageEntry& entry : image.ListDirectory(image.Root()).entries) {
    names.push_back(entry.ShortName());
  }
  return names;
}

enum class Packing : std::uint8_t { kGzip, kZip };

class HeldDiskUnpackingTest : public ::testing::TestWithParam<std::tuple<HeldDisk, Packing>> {};

TEST_P(HeldDiskUnpackingTest, OpensWithOnlyItsStartUnpacked) {
  const auto& [disk, packing] = GetParam();
  const TempTree tree;
  tree.MakeDirectory("content");
  tree.WriteFile("content/README.TXT", "hello\r\n");
  const std::string plain = tree.At("DISK.IMG");
  disk.make(plain, tree.At("content"));
  const std::string packed = tree.At(packing == Packing::kGzip ? "DISK.IMG.gz" : "DISK.ZIP");
  if (packing == Packing::kGzip) {
    testing::MakeGzip(plain, packed);
  } else {
    testing::MakeZip(packed, {plain});
  }
  const DiskImageOpening direct = OpenDiskImage(plain);
  ASSERT_NE(direct.image, nullptr) << DescribeImageFault(direct);

  // The counter covers the whole process, so only the difference counts, and nothing else may
  // unpack between the two readings.
  const std::uint64_t before = UnpackedInProcess();
  const DiskImageOpening opened = OpenDiskImage(packed);
  // Taken before the label and the root are read, as those reads may unpack more and are not part
  // of opening.
  const std::uint64_t unpacked = UnpackedInProcess() - before;
  ASSERT_NE(opened.image, nullptr) << DescribeImageFault(opened);
  EXPECT_EQ(opened.volumes, direct.volumes);
  EXPECT_EQ(opened.image->Label(), direct.image->Label());
  EXPECT_EQ(RootNames(*opened.image), RootNames(*direct.image));
  // Looking for a mark at the disk's end would unpack all of it and break this bound: a plain file
  // of 1474560 bytes allows less than 737280.
  EXPECT_LT(unpacked, std::filesystem::file_size(plain) / 2);
}

INSTANTIATE_TEST_SUITE_P(Kinds, HeldDiskUnpackingTest,
                         ::testing::Combine(::testing::ValuesIn(kHeldDisks),
                                            ::testing::Values(Packing::kGzip, Packing::kZip)),
                         [](const auto& test) {
                           return std::string(std::get<0>(test.param).name) +
                                  (std::get<1>(test.param) == Packing::kGzip ? "_gzip" : "_zip");
                         });

}  // namespace
}  // namespace mirnovet
