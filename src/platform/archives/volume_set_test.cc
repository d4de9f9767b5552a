// Multi-volume sets made at test time by Debian's arj (-v50K) and zip
// (-s 64k), walked from the volume dir lists: the whole set, a set with a
// volume gone, and a volume alone as on a floppy of its own.
#include "platform/archives/volume_set.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "platform/archives/arc_file_source.h"
#include "platform/files/host_file_system.h"
#include "platform/other_archives/zip_reader.h"
#include "support/listed_members.h"
#include "support/other_archive_bytes.h"
#include "support/run_command.h"
#include "support/temp_tree.h"

namespace mirnovet {
namespace {

using testing::Bytes;
using testing::KeepingSink;
using testing::ReadBytes;
using testing::RunCommand;
using testing::TempTree;

constexpr std::size_t kBigSize = 300000;

// Bytes that no archiver packs, so that the member crosses volumes.
std::string Noise(std::size_t length) {
  std::string bytes(length, '\0');
  std::uint32_t state = 12345;
  for (char& byte : bytes) {
    state = state * 1103515245u + 12345u;
    byte = static_cast<char>(state >> 24);
  }
  return bytes;
}

void Make(const TempTree& tree, std::vector<std::string> tool) {
  std::vector<std::string> command = {"sh", "-c", "cd \"$0\" && shift && exec \"$@\"", tree.path(),
                                      "--"};
  command.insert(command.end(), tool.begin(), tool.end());
  const testing::CommandResult made = RunCommand(command, {"TZ=UTC"});
  ASSERT_EQ(made.exitStatus, 0) << made.output << made.error;
}

struct Walked {
  SetWalk walk;
  std::string damage;
  KeepingSink sink;
};

void WalkSet(const std::string& path, ArchiveFormat format, Walked& walked) {
  ArcFile file(HostFileSystem(), path);
  ASSERT_EQ(file.kind(), ArcFileKind::kRegular) << path;
  walked.walk = WalkVolumeSet(HostFileSystem(), path, format, file, walked.sink, walked.damage);
}

// The original sizes "arj l" lists of one volume, member by member.
std::vector<std::uint64_t> ArjSizes(const std::string& volume) {
  const testing::CommandResult listed = RunCommand({"arj", "l", volume}, {"TZ=UTC"});
  std::vector<std::uint64_t> sizes;
  std::istringstream in(listed.output);
  std::string line;
  bool inList = false;
  while (std::getline(in, line)) {
    if (line.rfind("------------ ", 0) == 0) {
      if (inList) break;
      inList = true;
      continue;
    }
    if (!inList) continue;
    std::istringstream words(line);
    std::string name;
    std::uint64_t size = 0;
    words >> name >> size;
    sizes.push_back(size);
  }
  return sizes;
}

class ArjSetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    files_.WriteFile("BIG1.BIN", Noise(kBigSize));
    files_.WriteFile("SMALL.TXT", "small\n");
    Make(files_, {"arj", "a", "-v50K", "-y", disk_.At("SET.ARJ"), "BIG1.BIN", "SMALL.TXT"});
    ASSERT_TRUE(disk_.Exists("SET.A03"));
  }
  TempTree files_, disk_;
};

TEST_F(ArjSetTest, TheWholeSetIsOneArchiveWithEachMemberOnceAndWhole) {
  Walked walked;
  WalkSet(disk_.At("SET.ARJ"), ArchiveFormat::kArj, walked);
  EXPECT_EQ(walked.walk.result.status, WalkStatus::kComplete);
  EXPECT_EQ(walked.walk.standing, SetStanding::kAlone);
  ASSERT_EQ(walked.sink.Names(), "BIG1.BIN SMALL.TXT");
  const testing::KeptMember& big = walked.sink.members[0];
  EXPECT_EQ(big.originalSize, kBigSize);
  EXPECT_EQ(big.compressedSize, kBigSize);  // stored: noise does not pack
  const std::string noise = Noise(kBigSize);
  EXPECT_EQ(big.crc, testing::Crc32(Bytes(noise.begin(), noise.end())));
  EXPECT_EQ(walked.sink.members[1].originalSize, 6u);
}

TEST_F(ArjSetTest, AMissingVolumeIsDamageOfTheSetNamingIt) {
  ASSERT_EQ(std::remove(disk_.At("SET.A03").c_str()), 0);
  Walked walked;
  WalkSet(disk_.At("SET.ARJ"), ArchiveFormat::kArj, walked);
  EXPECT_EQ(walked.walk.result.status, WalkStatus::kDamaged);
  EXPECT_EQ(walked.walk.result.damage, "volume SET.A03 missing");
  const std::uint64_t before = ReadBytes(disk_.At("SET.ARJ")).size() +
                               ReadBytes(disk_.At("SET.A01")).size() +
                               ReadBytes(disk_.At("SET.A02")).size();
  EXPECT_EQ(walked.walk.result.damageOffset, before);
  // The member is given as far as the volumes there go.
  ASSERT_EQ(walked.sink.Names(), "BIG1.BIN");
  std::uint64_t sum = 0;
  for (const char* volume : {"SET.ARJ", "SET.A01", "SET.A02"}) {
    sum += ArjSizes(disk_.At(volume)).at(0);
  }
  EXPECT_EQ(walked.sink.members[0].originalSize, sum);
}

TEST_F(ArjSetTest, AFirstVolumeAloneIsThePieceOfASetAsArjListsIt) {
  TempTree floppy;
  Make(floppy, {"cp", disk_.At("SET.ARJ"), floppy.At("SET.ARJ")});
  Walked walked;
  WalkSet(floppy.At("SET.ARJ"), ArchiveFormat::kArj, walked);
  EXPECT_EQ(walked.walk.result.status, WalkStatus::kComplete);
  EXPECT_EQ(walked.walk.standing, SetStanding::kPiece);
  ASSERT_EQ(walked.sink.Names(), "BIG1.BIN");
  EXPECT_EQ(walked.sink.members[0].originalSize, ArjSizes(floppy.At("SET.ARJ")).at(0));
}

// The sizes "unzip -l" lists, member by member.
std::vector<std::uint64_t> UnzipSizes(const std::string& archive) {
  const testing::CommandResult listed = RunCommand({"unzip", "-l", archive}, {"TZ=UTC"});
  std::vector<std::uint64_t> sizes;
  std::istringstream in(listed.output);
  std::string line;
  int rules = 0;
  while (std::getline(in, line)) {
    if (line.rfind("---------", 0) == 0) {
      if (++rules == 2) break;
      continue;
    }
    if (rules == 1) sizes.push_back(std::stoull(line));
  }
  return sizes;
}

class SplitZipTest : public ::testing::Test {
 protected:
  void SetUp() override {
    files_.WriteFile("BIG.BIN", Noise(200000));
    files_.WriteFile("A.TXT", "a\n");
    Make(files_, {"zip", "-q", "-X", "-s", "64k", disk_.At("SPLIT.ZIP"), "BIG.BIN", "A.TXT"});
    ASSERT_TRUE(disk_.Exists("SPLIT.z02"));
  }
  TempTree files_, disk_;
};

TEST_F(SplitZipTest, TheLastPieceListsTheWholeSetWithItsPiecesBeside) {
  Walked walked;
  WalkSet(disk_.At("SPLIT.ZIP"), ArchiveFormat::kZip, walked);
  EXPECT_EQ(walked.walk.result.status, WalkStatus::kComplete);
  EXPECT_EQ(walked.walk.standing, SetStanding::kAlone);
  ASSERT_EQ(walked.sink.Names(), "BIG.BIN A.TXT");
  const std::vector<std::uint64_t> sizes = UnzipSizes(disk_.At("SPLIT.ZIP"));
  ASSERT_EQ(sizes.size(), 2u);
  EXPECT_EQ(walked.sink.members[0].originalSize, sizes[0]);
  EXPECT_EQ(walked.sink.members[1].originalSize, sizes[1]);
}

TEST_F(SplitZipTest, AMissingPieceIsDamageOfTheSetNamingIt) {
  ASSERT_EQ(std::remove(disk_.At("SPLIT.z02").c_str()), 0);
  Walked walked;
  WalkSet(disk_.At("SPLIT.ZIP"), ArchiveFormat::kZip, walked);
  EXPECT_EQ(walked.walk.result.status, WalkStatus::kDamaged);
  EXPECT_EQ(walked.walk.result.damage, "volume SPLIT.Z02 missing");
  EXPECT_EQ(walked.sink.Names(), "BIG.BIN A.TXT");
}

TEST_F(SplitZipTest, TheLastPieceAloneListsTheMembersThatBeginOnIt) {
  TempTree floppy;
  Make(floppy, {"cp", disk_.At("SPLIT.ZIP"), floppy.At("SPLIT.ZIP")});
  Walked walked;
  WalkSet(floppy.At("SPLIT.ZIP"), ArchiveFormat::kZip, walked);
  EXPECT_EQ(walked.walk.result.status, WalkStatus::kComplete);
  EXPECT_EQ(walked.walk.standing, SetStanding::kPiece);
  // BIG.BIN begins on the first disk, and is that disk's to list.
  EXPECT_EQ(walked.sink.Names(), "A.TXT");
}

}  // namespace
}  // namespace mirnovet

namespace mirnovet {
namespace {

// So many members that the central directory begins on an earlier piece
// than the last and is read across the pieces.
TEST(SplitZipDirectoryTest, ADirectoryThatCrossesPiecesIsReadWhole) {
  TempTree files, disk;
  std::vector<std::string> command = {"zip", "-q", "-X", "-s", "64k", disk.At("MANY.ZIP")};
  for (int i = 0; i < 1500; ++i) {
    const std::string name = "member_with_a_long_name_" + std::to_string(i) + ".txt";
    files.WriteFile(name, std::to_string(i) + "\n");
    command.push_back(name);
  }
  Make(files, command);
  ArcFile last(HostFileSystem(), disk.At("MANY.ZIP"));
  const std::optional<ZipSetDisks> disks = ReadZipSetDisks(last);
  ASSERT_TRUE(disks);
  ASSERT_LT(disks->directory, disks->last);
  Walked walked;
  WalkSet(disk.At("MANY.ZIP"), ArchiveFormat::kZip, walked);
  EXPECT_EQ(walked.walk.result.status, WalkStatus::kComplete);
  // zip itself lists the set's names ("zip -sf"), one a line after the first.
  const testing::CommandResult listed = RunCommand({"zip", "-sf", disk.At("MANY.ZIP")});
  std::istringstream in(listed.output);
  std::string line;
  std::getline(in, line);
  std::string names;
  while (std::getline(in, line) && line.rfind("  ", 0) == 0) names += line.substr(2) + " ";
  std::string walkedNames;
  for (const testing::KeptMember& member : walked.sink.members) {
    walkedNames += member.storedName + " ";
  }
  EXPECT_EQ(walked.sink.members.size(), 1500u);
  EXPECT_EQ(walkedNames, names);

  // Without the piece the directory begins on, that piece is what is wrong.
  char piece[16];
  std::snprintf(piece, sizeof piece, "MANY.z%02u", disks->directory + 1);
  ASSERT_EQ(std::remove(disk.At(piece).c_str()), 0);
  Walked cut;
  WalkSet(disk.At("MANY.ZIP"), ArchiveFormat::kZip, cut);
  EXPECT_EQ(cut.walk.result.status, WalkStatus::kDamaged);
  piece[5] = 'Z';
  EXPECT_EQ(cut.walk.result.damage, "volume " + std::string(piece) + " missing");
}

}  // namespace
}  // namespace mirnovet
