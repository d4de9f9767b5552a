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
#include "platform/archives/archive_content.h"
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

  // Each piece on a floppy of its own gives the members that begin on it,
  // and the stack gives each member once: the last piece, whose directory
  // began on an earlier one, gives none.
  std::string stackNames;
  for (unsigned number = 1; number <= disks->last + 1; ++number) {
    const bool lastPiece = number > disks->last;
    const std::string digits = (number < 10 ? "0" : "") + std::to_string(number);
    SCOPED_TRACE(digits);
    TempTree floppy;
    const std::string alone = floppy.At(lastPiece ? "MANY.ZIP" : "MANY.Z" + digits);
    Make(floppy, {"cp", disk.At(lastPiece ? "MANY.ZIP" : "MANY.z" + digits), alone});
    Walked one;
    WalkSet(alone, ArchiveFormat::kZip, one);
    EXPECT_EQ(one.walk.result.status, WalkStatus::kComplete);
    EXPECT_EQ(one.walk.standing, SetStanding::kPiece);
    if (lastPiece) {
      EXPECT_TRUE(one.sink.members.empty());
    }
    for (const testing::KeptMember& member : one.sink.members) {
      stackNames += member.storedName + " ";
    }
  }
  EXPECT_EQ(stackNames, names);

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

namespace mirnovet {
namespace {

// Where each member of a set begins, as zipinfo tells it: its stored name
// and the disk, from 1 (SET.Z01), its local header is on.
std::vector<std::pair<std::string, unsigned>> ZipinfoStarts(const std::string& archive) {
  const testing::CommandResult listed = RunCommand({"zipinfo", "-v", archive}, {"TZ=UTC"});
  std::vector<std::pair<std::string, unsigned>> starts;
  std::istringstream in(listed.output);
  std::string line;
  bool named = true;
  const std::string disk = "disk number on which file begins:";
  while (std::getline(in, line)) {
    if (line.rfind("Central directory entry #", 0) == 0) {
      named = false;
    } else if (!named && line.size() > 2 && line.rfind("  ", 0) == 0 && line[2] != ' ' &&
               line.rfind("  There ", 0) != 0) {
      starts.emplace_back(line.substr(2), 0);
      named = true;
    } else if (const std::size_t at = line.find(disk); at != std::string::npos && named) {
      std::istringstream words(line.substr(at + disk.size()));
      std::string word;
      words >> word >> starts.back().second;
    }
  }
  return starts;
}

// Pieces of 64 KiB: BIG.BIN fills the first three and more; ONE.TXT,
// TWO.TXT and MORE.BIN begin on the fourth, MORE.BIN fills the fifth, and
// A.TXT begins on the last.
class ZipMiddlePieceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    files_.WriteFile("BIG.BIN", Noise(200000));
    files_.WriteFile("ONE.TXT", "one\n");
    files_.WriteFile("TWO.TXT", std::string(3000, 't'));
    files_.WriteFile("MORE.BIN", Noise(141000).substr(1000));
    files_.WriteFile("A.TXT", "a\n");
    Make(files_, {"zip", "-q", "-X", "-s", "64k", set_.At("SPLIT.ZIP"), "BIG.BIN", "ONE.TXT",
                  "TWO.TXT", "MORE.BIN", "A.TXT"});
    ASSERT_TRUE(set_.Exists("SPLIT.z05"));
    ASSERT_FALSE(set_.Exists("SPLIT.z06"));
    starts_ = ZipinfoStarts(set_.At("SPLIT.ZIP"));
    ASSERT_EQ(starts_.size(), 5u);
  }
  // The names of the members zipinfo says begin on `disk`.
  std::string BeginningOn(unsigned disk) const {
    std::string names;
    for (const auto& [name, on] : starts_) {
      if (on == disk) names += (names.empty() ? "" : " ") + name;
    }
    return names;
  }
  TempTree files_, set_;
  std::vector<std::pair<std::string, unsigned>> starts_;
};

// Each middle piece alone, under its own name and under the name every
// disk of a spanned set bears: the members that begin on it, as zipinfo
// places them; a piece that lies inside one member's data is a piece by
// its name alone.
TEST_F(ZipMiddlePieceTest, EachPieceAloneListsTheMembersThatBeginOnIt) {
  ASSERT_EQ(BeginningOn(4), "ONE.TXT TWO.TXT MORE.BIN");
  for (unsigned disk = 2; disk <= 5; ++disk) {
    char piece[16];
    std::snprintf(piece, sizeof piece, "SPLIT.z%02u", disk);
    SCOPED_TRACE(piece);
    const std::string expected = BeginningOn(disk);
    for (const std::string& name :
         {std::string("SPLIT.Z") + (piece + 7), std::string("SPLIT.ZIP")}) {
      SCOPED_TRACE(name);
      const Bytes bytes = ReadBytes(set_.At(piece));
      MemoryByteSource source(bytes);
      KeepingSink sink;
      const std::optional<SetWalk> walk = WalkUnmarkedZipPiece(name, source, sink);
      if (expected.empty() && name == "SPLIT.ZIP") {
        EXPECT_FALSE(walk);
        EXPECT_TRUE(sink.members.empty());
        continue;
      }
      ASSERT_TRUE(walk);
      EXPECT_EQ(walk->result.status, WalkStatus::kComplete);
      EXPECT_EQ(walk->standing, SetStanding::kPiece);
      EXPECT_EQ(sink.Names(), expected);
    }
  }
}

// The member that runs on into the next piece keeps the sizes its header
// gives, as unzip lists them from the directory.
TEST_F(ZipMiddlePieceTest, AMemberThatGoesOnIsListedWithItsWholeSizes) {
  ArcFile file(HostFileSystem(), set_.At("SPLIT.z04"));
  KeepingSink sink;
  const ArchiveWalkResult result = WalkZipMiddlePiece(file, sink);
  EXPECT_EQ(result.next, NextVolume::kFollows);
  ASSERT_EQ(sink.members.size(), 3u);
  EXPECT_EQ(sink.members[2].name, "MORE.BIN");
  EXPECT_EQ(sink.members[2].originalSize, 140000u);
  EXPECT_EQ(sink.members[2].originalSize, UnzipSizes(set_.At("SPLIT.ZIP")).at(3));
  // Only it goes on past the piece: the others lie whole on it.
  EXPECT_EQ(sink.members[0].piece, MemberPiece::kWhole);
  EXPECT_EQ(sink.members[1].piece, MemberPiece::kWhole);
  EXPECT_EQ(sink.members[2].piece, MemberPiece::kFirst);
}

// Each piece alone walked again for its members' checks, under its own
// name and under the one every disk of a spanned set bears: the members
// that begin on it, as zipinfo places them, and of those only the one
// whose data goes on to the next piece is marked as its first piece.
TEST_F(ZipMiddlePieceTest, APieceWalkedAgainMarksTheMemberThatGoesOn) {
  struct Case {
    const char* piece;
    unsigned disk;
    std::string goesOn;  // the member that runs past the piece, if one does
  };
  for (const Case& c : {Case{"SPLIT.z01", 1, "BIG.BIN"}, Case{"SPLIT.z03", 3, ""},
                        Case{"SPLIT.z04", 4, "MORE.BIN"}, Case{"SPLIT.ZIP", 6, ""}}) {
    const std::string own = c.disk == 6 ? "SPLIT.ZIP" : std::string("SPLIT.Z") + (c.piece + 7);
    for (const std::string& name : {own, std::string("SPLIT.ZIP")}) {
      SCOPED_TRACE(std::string(c.piece) + " as " + name);
      const Bytes bytes = ReadBytes(set_.At(c.piece));
      MemoryByteSource source(bytes);
      KeepingSink sink;
      const PieceWalk walk = WalkLonePiece(name, IdentifyArchive(source), source, sink);
      EXPECT_EQ(walk.format, ArchiveFormat::kZip);
      EXPECT_EQ(sink.Names(), BeginningOn(c.disk));
      for (const testing::KeptMember& member : sink.members) {
        EXPECT_EQ(member.piece == MemberPiece::kFirst, member.name == c.goesOn) << member.name;
      }
    }
  }
}

// Files that are no piece stay no archive: noise, noise holding the
// signature with fields no archiver writes or a header whose member runs
// into noise, and text that quotes the signature; named SET.ZIP, or named
// nothing like a piece.
TEST(ZipNoPieceTest, FilesThatAreNoPieceAreNone) {
  std::string header = "PK\x03\x04\x14";
  header += std::string("\0\0\0\x08\0\0\0\0\0\0\0\0\0", 13);
  header += std::string("\x10\0\0\0\x10\0\0\0\x07\0\0\0", 12);  // 16 packed, 16 size, name 7
  header += "ONE.TXT" + std::string(16, 'x');
  const std::string noise = Noise(20000);
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"SET.ZIP", noise},
      {"SET.ZIP", noise.substr(0, 5000) + "PK\x03\x04" + noise.substr(5000)},
      {"SET.ZIP", noise.substr(0, 5000) + header + noise.substr(5000)},
      {"SET.ZIP", "The signature is PK\x03\x04 and then the version needed.\n"},
      {"SET.DAT", noise.substr(0, 5000) + header},
      {"SET.Z1", noise.substr(0, 5000) + header},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes bytes(c.bytes.begin(), c.bytes.end());
    MemoryByteSource source(bytes);
    KeepingSink sink;
    EXPECT_FALSE(WalkUnmarkedZipPiece(c.name, source, sink));
    EXPECT_TRUE(sink.members.empty());
  }
  // The same header with the piece's end after its member is a piece.
  const std::string text = noise.substr(0, 5000) + header;
  const Bytes piece(text.begin(), text.end());
  MemoryByteSource source(piece);
  KeepingSink sink;
  ASSERT_TRUE(WalkUnmarkedZipPiece("SET.ZIP", source, sink));
  EXPECT_EQ(sink.Names(), "ONE.TXT");
}

}  // namespace
}  // namespace mirnovet
