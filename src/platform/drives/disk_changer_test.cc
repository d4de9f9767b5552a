#include "platform/drives/disk_changer.h"

#include <gtest/gtest.h>

#include "support/memory_file_system.h"

namespace mirnovet {
namespace {

Disk MemoryDisk(const std::string& name, std::optional<std::string> label) {
  auto files = std::make_shared<MemoryFileSystem>();
  files->WriteFile("/disk/" + name + ".ARC", "x");
  return Disk{files, "/disk", name, std::move(label)};
}

// What drive A: holds: its disk's name and label, "" and none when empty.
std::pair<std::string, std::optional<std::string>> Holding(const Drives& drives) {
  return {drives.DiskName('A'), drives.Label('A')};
}

TEST(DiskChangerTest, PutsEachDiskInTurnAtItsRootThenLeavesTheDriveEmpty) {
  std::vector<Disk> disks = {MemoryDisk("ONE", "FIRST"), MemoryDisk("TWO", std::nullopt)};
  Drives drives;
  drives.Insert('A', disks[0]);
  drives.Map('C', "/");
  drives.SetCurrent('A', "SUB");
  DiskChanger changer('A', disks);
  EXPECT_EQ(changer.Inserted(), 1u);
  EXPECT_EQ(Holding(drives),
            std::make_pair(std::string("ONE"), std::optional<std::string>("FIRST")));

  changer.InsertNext(drives);
  EXPECT_EQ(Holding(drives), std::make_pair(std::string("TWO"), std::optional<std::string>()));
  EXPECT_EQ(drives.CurrentDirectory('A'), "") << "a new disk is entered at its root";
  EXPECT_TRUE(drives.Resolve("A:\\TWO.ARC").has_value());
  EXPECT_FALSE(drives.Resolve("A:\\ONE.ARC").has_value());

  for (int i = 0; i < 2; ++i) {
    changer.InsertNext(drives);
    EXPECT_TRUE(drives.IsEmpty('A'));
    EXPECT_FALSE(drives.IsMapped('A'));
    EXPECT_FALSE(drives.Resolve("A:\\TWO.ARC").has_value());
    EXPECT_EQ(Holding(drives), std::make_pair(std::string(), std::optional<std::string>()));
  }
  EXPECT_EQ(changer.Inserted(), 2u);
}

TEST(DiskChangerTest, AFixedLabelWinsForEveryDisk) {
  std::vector<Disk> disks = {MemoryDisk("ONE", "FIRST"), MemoryDisk("TWO", "SECOND")};
  Drives drives;
  drives.FixLabel('A', "MINE");
  drives.Insert('A', disks[0]);
  DiskChanger changer('A', disks);
  EXPECT_EQ(drives.Label('A'), "MINE");
  changer.InsertNext(drives);
  EXPECT_EQ(drives.Label('A'), "MINE");
}

}  // namespace
}  // namespace mirnovet
