#include "platform/drives/disk_changer.h"

#include <gtest/gtest.h>

#include <map>

#include "support/memory_file_system.h"

namespace mirnovet {
namespace {

Disk MemoryDisk(const std::string& name, std::optional<std::string> label, std::size_t volume = 0,
                std::size_t volumes = 1) {
  auto files = std::make_shared<MemoryFileSystem>();
  files->WriteFile("/disk/" + name + std::to_string(volume) + ".ARC", "x");
  return Disk{files, "/disk", name, std::move(label), volume, volumes};
}

// Opens the disks of `stack` by name, as OpenDisk would, and counts how
// many it has open at once: a disk stays open while its file system lives.
struct FakeDisks {
  struct Entry {
    std::optional<std::string> label;
    std::size_t volumes = 1;
    std::string trouble;  // when not "", the disk cannot be opened
  };
  std::map<std::string, Entry> stack;
  std::vector<std::weak_ptr<FileSystem>> opened;

  DiskChanger::Opener Opener() {
    return [this](const std::string& path, std::string& error, std::size_t volume) {
      const Entry& entry = stack.at(path);
      if (!entry.trouble.empty()) {
        error = entry.trouble;
        return std::optional<Disk>();
      }
      Disk disk = MemoryDisk(path, entry.label, volume, entry.volumes);
      opened.push_back(disk.files);
      return std::optional<Disk>(std::move(disk));
    };
  }
  std::size_t OpenNow() const {
    std::size_t open = 0;
    for (const auto& files : opened) open += files.expired() ? 0 : 1;
    return open;
  }
};

// What drive A: holds: its disk's name and label, "" and none when empty.
std::pair<std::string, std::optional<std::string>> Holding(const Drives& drives) {
  return {drives.DiskName('A'), drives.Label('A')};
}

TEST(DiskChangerTest, PutsEachDiskInTurnAtItsRootThenLeavesTheDriveEmpty) {
  FakeDisks fake;
  fake.stack = {{"ONE", {"FIRST", 1, ""}}, {"TWO", {{}, 1, ""}}};
  Drives drives;
  drives.Map('C', "/");
  DiskChanger changer('A', {"ONE", "TWO"}, fake.Opener());
  EXPECT_EQ(changer.Inserted(), 0u);
  changer.InsertNext(drives);
  EXPECT_EQ(changer.Inserted(), 1u);
  EXPECT_EQ(Holding(drives),
            std::make_pair(std::string("ONE"), std::optional<std::string>("FIRST")));
  drives.SetCurrent('A', "SUB");

  changer.InsertNext(drives);
  EXPECT_EQ(Holding(drives), std::make_pair(std::string("TWO"), std::optional<std::string>()));
  EXPECT_EQ(drives.CurrentDirectory('A'), "") << "a new disk is entered at its root";
  EXPECT_TRUE(drives.Resolve("A:\\TWO0.ARC").has_value());
  EXPECT_FALSE(drives.Resolve("A:\\ONE0.ARC").has_value());
  EXPECT_EQ(fake.OpenNow(), 1u) << "the disk taken out is closed";

  for (int i = 0; i < 2; ++i) {
    changer.InsertNext(drives);
    EXPECT_TRUE(drives.IsEmpty('A'));
    EXPECT_FALSE(drives.IsMapped('A'));
    EXPECT_FALSE(changer.Holding());
    EXPECT_FALSE(drives.Resolve("A:\\TWO0.ARC").has_value());
    EXPECT_EQ(Holding(drives), std::make_pair(std::string(), std::optional<std::string>()));
  }
  EXPECT_EQ(changer.Inserted(), 2u);
  EXPECT_EQ(fake.OpenNow(), 0u);
}

TEST(DiskChangerTest, AFixedLabelWinsForEveryDisk) {
  FakeDisks fake;
  fake.stack = {{"ONE", {"FIRST", 1, ""}}, {"TWO", {"SECOND", 1, ""}}};
  Drives drives;
  drives.FixLabel('A', "MINE");
  DiskChanger changer('A', {"ONE", "TWO"}, fake.Opener());
  changer.InsertNext(drives);
  EXPECT_EQ(drives.Label('A'), "MINE");
  changer.InsertNext(drives);
  EXPECT_EQ(drives.Label('A'), "MINE");
}

// A hard-disk image of three volumes is three disks in a row, each titled
// with its number; a disk that cannot be opened leaves the drive empty with
// its reason, and the stack goes on.
TEST(DiskChangerTest, TakesEachVolumeOfAnImageInTurnAndGoesOnPastADiskThatCannotBeUsed) {
  FakeDisks fake;
  fake.stack = {
      {"HD.IMG", {"HARD", 3, ""}}, {"BAD.IMG", {{}, 1, "not a disk image"}}, {"END", {{}, 1, ""}}};
  Drives drives;
  DiskChanger changer('A', {"HD.IMG", "BAD.IMG", "END"}, fake.Opener());
  struct Step {
    std::string title;
    std::string naming;
    std::string file;  // found in the drive; "" for none
    std::string trouble;
  };
  const Step steps[] = {
      {"HD.IMG 1/3", "HD.IMG 1/3", "A:\\HD.IMG0.ARC", ""},
      {"HD.IMG 2/3", "HD.IMG 2/3", "A:\\HD.IMG1.ARC", ""},
      {"HD.IMG 3/3", "HD.IMG 3/3", "A:\\HD.IMG2.ARC", ""},
      {"BAD.IMG", "BAD.IMG", "", "not a disk image"},
      {"END", "END", "A:\\END0.ARC", ""},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.title);
    changer.InsertNext(drives);
    ASSERT_TRUE(changer.Holding());
    EXPECT_EQ(changer.Title(), step.title);
    EXPECT_EQ(changer.Naming(), step.naming);
    EXPECT_EQ(changer.Trouble(), step.trouble);
    if (step.file.empty()) {
      EXPECT_TRUE(drives.IsEmpty('A'));
    } else {
      EXPECT_EQ(drives.DiskName('A'), step.title);
      EXPECT_TRUE(drives.Resolve(step.file).has_value());
    }
    EXPECT_LE(fake.OpenNow(), 1u);
  }
  EXPECT_EQ(changer.PathIndex(), 2u);
  changer.InsertNext(drives);
  EXPECT_FALSE(changer.Holding());
  EXPECT_EQ(changer.Inserted(), 5u);
}

// A path passed by is held volume after volume with nothing opened and the
// drive empty; the paths around it are opened as usual.
TEST(DiskChangerTest, APathPassedByIsHeldForEachOfItsVolumesWithoutBeingOpened) {
  FakeDisks fake;
  fake.stack = {{"ONE", {{}, 1, ""}}, {"HD.IMG", {"HARD", 2, ""}}, {"END", {{}, 1, ""}}};
  Drives drives;
  DiskChanger changer('A', {"ONE", "HD.IMG", "END"}, fake.Opener());
  std::vector<std::string> asked;
  changer.SetPassBy([&asked](const std::string& path) -> std::size_t {
    asked.push_back(path);
    return path == "HD.IMG" ? 2 : 0;
  });
  struct Step {
    std::string naming;
    bool passedBy;
  };
  const Step steps[] = {{"ONE", false}, {"HD.IMG 1/2", true}, {"HD.IMG 2/2", true}, {"END", false}};
  for (const Step& step : steps) {
    SCOPED_TRACE(step.naming);
    changer.InsertNext(drives);
    ASSERT_TRUE(changer.Holding());
    EXPECT_EQ(changer.Naming(), step.naming);
    EXPECT_EQ(changer.Title(), step.naming);
    EXPECT_EQ(changer.PassedBy(), step.passedBy);
    EXPECT_EQ(drives.IsEmpty('A'), step.passedBy);
    EXPECT_TRUE(changer.Trouble().empty());
  }
  EXPECT_EQ(fake.opened.size(), 2u) << "only ONE and END were opened";
  EXPECT_EQ(asked, (std::vector<std::string>{"ONE", "HD.IMG", "END"}));
  changer.InsertNext(drives);
  EXPECT_FALSE(changer.Holding());
  EXPECT_FALSE(changer.PassedBy());
}

}  // namespace
}  // namespace mirnovet
