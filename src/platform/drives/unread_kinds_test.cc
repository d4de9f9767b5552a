// Files of kinds known but not read are named by their kind when refused:
// virtual machines' disks made by qemu-img, and by hand the Macintosh,
// Amiga and Atari disks that no Debian tool here writes.
#include "platform/drives/unread_kinds.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/drives/disk.h"
#include "support/arc_bytes.h"
#include "support/disk_images.h"
#include "support/run_command.h"
#include "support/temp_tree.h"

namespace mirnovet {
namespace {

using testing::Bytes;
using testing::TempTree;

constexpr const char* kConvert = " (qemu-img convert -O raw makes a plain image of it)";

void Put(Bytes& bytes, std::size_t at, std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) bytes[at + i] = static_cast<std::uint8_t>(text[i]);
}

TEST(UnreadKindsTest, EachIsRefusedNamedByItsKind) {
  const TempTree tree;
  tree.MakeDirectory("content");
  tree.WriteFile("content/README.TXT", "hello\r\n");
  testing::MakeFatImage(tree.At("plain.img"), tree.At("content"), {12, 1440, "PLAIN", 0});
  const struct {
    const char* format;
    const char* kind;
  } converted[] = {{"vmdk", "VMDK"}, {"qcow2", "QCOW2"}, {"vdi", "VDI"}, {"vhdx", "VHDX"}};
  std::vector<std::pair<std::string, std::string>> cases;
  for (const auto& c : converted) {
    const std::string image = tree.At(std::string("disk.") + c.format);
    const testing::CommandResult made = testing::RunCommand(
        {"qemu-img", "convert", "-f", "raw", "-O", c.format, tree.At("plain.img"), image});
    ASSERT_EQ(made.exitStatus, 0) << made.error;
    cases.emplace_back(image, std::string("not a disk image: a ") + c.kind +
                                  " disk image, which is not read here" + kConvert);
  }
  Bytes apm(64 * 1024, 0);
  Put(apm, 0, "ER");
  Put(apm, 512, "PM");
  testing::WriteBytes(tree.At("mac.dsk"), apm);
  cases.emplace_back(
      tree.At("mac.dsk"),
      "not a disk image: a disk with an Apple partition map, which is not read here");
  Bytes hfs(800 * 1024, 0);
  Put(hfs, 1024, "BD");
  testing::WriteBytes(tree.At("hfs.img"), hfs);
  Bytes hfsPlus = hfs;
  Put(hfsPlus, 1024, "H+");
  testing::WriteBytes(tree.At("hfsplus.img"), hfsPlus);
  for (const char* name : {"hfs.img", "hfsplus.img"}) {
    cases.emplace_back(
        tree.At(name),
        "not a disk image: an HFS volume (a Macintosh disk), which is not read here");
  }
  Bytes adf(901120, 0);
  Put(adf, 0, std::string_view("DOS\1", 4));
  testing::WriteBytes(tree.At("game.adf"), adf);
  cases.emplace_back(tree.At("game.adf"),
                     "not a disk image: an Amiga floppy (ADF), which is not read here");
  // An Atari ST's floppy: a FAT12 BPB, a 68000 branch where a PC jumps, and
  // no 55 AA.
  Bytes atari = testing::ReadBytes(tree.At("plain.img"));
  atari[0] = 0x60;
  atari[1] = 0x1C;
  atari[510] = 0;
  atari[511] = 0;
  testing::WriteBytes(tree.At("atari.st"), atari);
  cases.emplace_back(tree.At("atari.st"),
                     "not a disk image: an Atari ST floppy, which is not read here");
  for (const auto& [path, refusal] : cases) {
    SCOPED_TRACE(path);
    std::string error;
    EXPECT_FALSE(OpenDisk(path, error));
    EXPECT_EQ(error, refusal);
  }
}

// What is read stays read, and what has no kind is still said to be none.
TEST(UnreadKindsTest, ReadKindsAndUnknownBytesAreNotNamed) {
  const TempTree tree;
  tree.MakeDirectory("content");
  testing::MakeFatImage(tree.At("floppy.img"), tree.At("content"), {12, 1440, "PLAIN", 0});
  std::string error;
  EXPECT_TRUE(OpenDisk(tree.At("floppy.img"), error)) << error;
  tree.WriteFile("notes.txt", std::string(4096, 'n'));
  EXPECT_FALSE(OpenDisk(tree.At("notes.txt"), error));
  EXPECT_EQ(error, kNoDisk);
}

}  // namespace
}  // namespace mirnovet
