// Disks opened ahead come into the drive in their turns as the changer's
// own opening gives them: the same disks, volumes, titles and troubles.
#include "platform/drives/disks_ahead.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/disk_containers.h"
#include "support/disk_images.h"
#include "support/temp_tree.h"

namespace mirnovet {
namespace {

using testing::TempTree;

// Each turn of the changer: the title, the naming, then the label or the
// trouble.
std::vector<std::string> Turns(DiskChanger& changer) {
  Drives drives;
  std::vector<std::string> turns;
  for (changer.InsertNext(drives); changer.Holding(); changer.InsertNext(drives)) {
    turns.push_back(
        changer.Title() + " | " + changer.Naming() + " | " +
        (changer.Trouble().empty() ? drives.Label('A').value_or("(none)") : changer.Trouble()));
  }
  return turns;
}

TEST(DisksAheadTest, EachDiskComesInItsTurnAsOpenedThen) {
  const TempTree tree;
  tree.MakeDirectory("content");
  tree.WriteFile("content/README.TXT", "hello\r\n");
  std::vector<std::string> stack;
  for (int n = 0; n < 12; ++n) {
    const std::string plain = tree.At("D" + std::to_string(n) + ".IMA");
    testing::MakeFatImage(plain, tree.At("content"), {12, 360, "DISK" + std::to_string(n), 0});
    testing::MakeGzip(plain, plain + ".gz");
    stack.push_back(plain + ".gz");
  }
  // Among them: a directory, the same disk again, a plain image, a text
  // gzipped, a gzip cut short, a ZIP of two images, a text file.
  tree.WriteFile("NOTES.TXT", std::string(5000, 'n'));
  testing::MakeGzip(tree.At("NOTES.TXT"), tree.At("notes.gz"));
  const std::string cut = tree.ReadFile("D3.IMA.gz");
  tree.WriteFile("cut.gz", cut.substr(0, 300) + cut.substr(cut.size() - 4));
  testing::MakeZip(tree.At("two.zip"), {tree.At("D4.IMA"), tree.At("D5.IMA")});
  stack.insert(stack.begin() + 1, tree.At("content"));
  stack.insert(stack.begin() + 3, stack[0]);
  stack.insert(stack.begin() + 4, tree.At("D6.IMA"));
  stack.insert(stack.begin() + 5, tree.At("notes.gz"));
  stack.insert(stack.begin() + 6, tree.At("cut.gz"));
  stack.insert(stack.begin() + 7, tree.At("two.zip"));
  stack.insert(stack.begin() + 8, tree.At("NOTES.TXT"));
  // And first, more plain disks in a row than are looked at ahead.
  stack.insert(stack.begin(), 40, tree.At("D7.IMA"));

  DiskChanger inTurn('A', stack);
  const std::vector<std::string> expected = Turns(inTurn);
  ASSERT_EQ(expected.size(), stack.size() + 1);  // the ZIP is two disks
  ASSERT_NE(expected[46].find("cut short"), std::string::npos) << expected[46];

  DisksAhead ahead(stack);
  DiskChanger changer('A', stack, ahead.Opener());
  EXPECT_EQ(Turns(changer), expected);
}

}  // namespace
}  // namespace mirnovet
