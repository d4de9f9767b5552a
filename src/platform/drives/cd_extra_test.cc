/*
 * Builds an enhanced CD from a small directory tree, opens it through its cue sheet and reads it
 * step by step: label, root listing, lookup of a path, then the file's bytes. The same test runs
 * on both layouts of the dump, one file for the disc or one per track, and must give the same
 * result.
 */
#include <gtest/gtest.h>

#include "platform/drives/open_disk_image.h"
#include "support/disk_containers.h"
#include "support/temp_tree.h"

namespace mirnovet {
namespace {

using testing::CdExtraFiles;
using testing::TempTree;

struct CdExtraCase {
  const char* name;
  CdExtraFiles files;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// CdExtraCase; failures then show the case's name instead of its raw bytes.
void PrintTo(const CdExtraCase& form, std::ostream* out) {
  *out << form.name;
}

class CdExtraTest : public ::testing::TestWithParam<CdExtraCase> {};

// An enhanced CD's files are in its second session, whose ISO 9660 volume
// addresses its sectors from where the session lies on the disc, not from
// where its track lies in the dump.
TEST_P(CdExtraTest, TheDataSessionsFilesAreRead) {
  const TempTree tree;
  tree.WriteFile("content/README.TXT", "enhanced\r\n");
  tree.WriteFile("content/EXTRAS/VIDEO.ARC", "not really an archive");
  // The content must be written before this call, which builds the disc from it.
  testing::MakeCdExtra(tree.At("content"), "BONUS", tree.At("album.cue"), GetParam().files);
  const DiskImageOpening opening = OpenDiskImage(tree.At("album.cue"));
  ASSERT_NE(opening.image, nullptr) << DescribeImageFault(opening);
  EXPECT_EQ(opening.image->Label(), "BONUS");
  const ImageListing& root = opening.image->ListDirectory(opening.image->Root());
  ASSERT_EQ(root.problem, "");
  std::vector<std::string> names;
  for (const ImageEntry& entry : root.entries) names.push_back(entry.ShortName());
  // Directories and files come in one order of names, and the exact comparison leaves no room for
  // "." or "..".
  EXPECT_EQ(names, (std::vector<std::string>{"EXTRAS", "README.TXT"}));
  const std::array<std::string_view, 1> path = {"README.TXT"};
  const std::optional<ImageEntry> file = opening.image->Lookup(path);
  ASSERT_TRUE(file.has_value());
  const std::unique_ptr<ByteSource> bytes = opening.image->OpenFile(*file);
  ASSERT_NE(bytes, nullptr);
  // The buffer is given the file's whole size, so one read from offset 0 fetches all of it.
  std::vector<std::uint8_t> text(bytes->Size());
  ASSERT_TRUE(bytes->ReadAt(0, text));
  EXPECT_EQ(std::string(text.begin(), text.end()), "enhanced\r\n");
}

INSTANTIATE_TEST_SUITE_P(CdExtra, CdExtraTest,
                         ::testing::Values(CdExtraCase{"one_bin", CdExtraFiles::kOneBin},
                                           CdExtraCase{"bin_per_track",
                                                       CdExtraFiles::kBinPerTrack}),
                         [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace mirnovet
