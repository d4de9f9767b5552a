// A ZIP of several disk images is as many disks, in the ZIP's order, each
// put in the drive in its turn and titled as a hard disk's volumes are; a
// file of it that is of a known kind but yields no disk is named in its
// turn, and a description is passed over.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/drives/disk_changer.h"
#include "support/disk_containers.h"
#include "support/disk_images.h"
#include "support/run_command.h"
#include "support/temp_tree.h"

namespace mirnovet {
namespace {

using testing::TempTree;

// What each turn of the changer gives: the title, then the label or the
// trouble.
std::vector<std::string> Turns(const std::string& zip) {
  Drives drives;
  DiskChanger changer('A', {zip});
  std::vector<std::string> turns;
  for (changer.InsertNext(drives); changer.Holding(); changer.InsertNext(drives)) {
    const std::optional<std::string> label = drives.Label('A');
    turns.push_back(changer.Title() + " | " + changer.Naming().substr(zip.size()) + " | " +
                    (changer.Trouble().empty() ? label.value_or("(none)") : changer.Trouble()));
  }
  return turns;
}

TEST(ZippedDisksTest, EachImageInAZipIsADiskOfItsOwnInTheZipsOrder) {
  const TempTree tree;
  tree.MakeDirectory("content");
  tree.WriteFile("content/README.TXT", "hello\r\n");
  testing::MakeFatImage(tree.At("DISK1.IMA"), tree.At("content"), {12, 1440, "UTILS 1", 0});
  testing::MakeFatImage(tree.At("DISK2.IMA"), tree.At("content"), {12, 720, "UTILS 2", 0});
  testing::MakeFatImage(tree.At("DISK3.IMA"), tree.At("content"), {12, 360, "UTILS 3", 0});
  tree.WriteFile("FILE_ID.DIZ", "Utilities, three disks\r\n");
  testing::MakeZip(tree.At("several.zip"),
                   {tree.At("DISK1.IMA"), tree.At("FILE_ID.DIZ"), tree.At("DISK2.IMA")});
  // The third disk is encrypted: of a known kind, but it yields none.
  const testing::CommandResult added = testing::RunCommand(
      {"zip", "-q", "-j", "-P", "secret", tree.At("several.zip"), tree.At("DISK3.IMA")});
  ASSERT_EQ(added.exitStatus, 0) << added.error;
  EXPECT_EQ(Turns(tree.At("several.zip")),
            (std::vector<std::string>{
                "several.zip 1/3 |  1/3 | UTILS 1",
                "several.zip 2/3 |  2/3 | UTILS 2",
                "several.zip 3/3 |  3/3 | DISK3.IMA: not a disk image: a ZIP file whose image "
                "is encrypted",
            }));
  // A ZIP of one image and its description stays one disk.
  testing::MakeZip(tree.At("one.zip"), {tree.At("FILE_ID.DIZ"), tree.At("DISK2.IMA")});
  EXPECT_EQ(Turns(tree.At("one.zip")), (std::vector<std::string>{"one.zip |  | UTILS 2"}));
}

}  // namespace
}  // namespace mirnovet
