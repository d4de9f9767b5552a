/*
 * Checks what the four questions answer against a real database in a temporary directory. The
 * fixture writes the same five disks for its tests through a DiskWriter; each test then asks Find,
 * Dups, Disks or Export, and mostly compares the formatted answer as one exact string, so that
 * order, columns and line ends are checked together with the values. A change to the sample disks
 * or to the output forms therefore shows in several expectations at once. One test outside the
 * fixture makes its own small collection for a name with a NUL in it.
 */
#include "collection/collection_questions.h"

#include <gtest/gtest.h>

#include <string>

#include "collection/disk_writer.h"
#include "collection/question_output.h"
#include "support/sample_collection.h"
#include "support/temp_tree.h"

namespace mirnovet {
namespace {

using testing::OpenForWriting;
using testing::SampleDisk;
using testing::SampleLine;
using testing::TempTree;
using testing::WriteSampleDisk;

// Two unlabelled disks that both hold LIST.COM; on the first, two
// directories that both hold README.TXT (not the same file); a hard disk
// of two volumes that holds GAME.EXE twice, the largest waste.
class CollectionQuestionsTest : public ::testing::Test {
 protected:
  // The order of the writes is the order the tests expect: the disks of `disks_`, then the partial
  // one as fifth. An ASSERT failing here keeps the test body from running, so a test can use
  // `collection_` without checking it for null.
  void SetUp() override {
    collection_ = OpenForWriting(tree_.At("c.db"));
    ASSERT_NE(collection_, nullptr);
    DiskWriter writer(*collection_);
    for (const SampleDisk& disk : disks_) ASSERT_FALSE(WriteSampleDisk(writer, disk));
    ASSERT_FALSE(WriteSampleDisk(writer, partial_, Wholeness::kNotWhole));
  }

  // Declared before `collection_`, so it is destroyed after it: the database is closed while its
  // directory is still there.
  TempTree tree_;
  std::unique_ptr<Collection> collection_;
  const std::vector<SampleDisk> disks_ = {
      {"one.img",
       "",
       {{"\\DOCS", "A.ARC", {{"README.TXT", 500, 0x1111}, {"list.com", 1234, 0xABCD}}},
        {"\\OLD", "B.ARC", {{"README.TXT", 600, 0x2222}}}}},
      {"two.img", "", {{"\\", "C.ARC", {{"LIST.COM", 1234, 0xABCD}}}}},
      {"hd.img", "GAMES", {{"\\", "G.ARC", {{"GAME.EXE", 90000, 0x7777}}}}, "f", 1, 2},
      {"hd.img", "MORE", {{"\\", "H.ARC", {{"docs/game.exe", 90000, 0x7777}}}}, "f", 2, 2},
  };
  // The one disk written as not whole, which is what makes Disks say "read again". Its lines and
  // its member are still found and exported like the others'.
  const SampleDisk partial_{"bad.img", "BAD", {{"\\", "D.ARC", {{"ODD.TXT", 0, 0}}}}};
};

TEST_F(CollectionQuestionsTest, FindMatchesShortAndStoredNamesInAnyCase) {
  CollectionFailure failure;
  // The names read on one connection, and side by side a member or two
  // a connection: the same members in the same order.
  for (const std::int64_t perReader : {kMembersPerReader, std::int64_t{1}}) {
    // Names the slice size in a failure's message, as both passes share the same expectations.
    SCOPED_TRACE(perReader);
    EXPECT_EQ(FormatFound(Find(*collection_, "*.*", failure, perReader), AnswerForm::kText),
              "one.img\t\\DOCS\\A.ARC\tREADME.TXT\t500\t1988-02-15 09:25:12\t1111\n"
              "one.img\t\\DOCS\\A.ARC\tlist.com\t1234\t1988-02-15 09:25:12\tABCD\n"
              "one.img\t\\OLD\\B.ARC\tREADME.TXT\t600\t1988-02-15 09:25:12\t2222\n"
              "two.img\t\\C.ARC\tLIST.COM\t1234\t1988-02-15 09:25:12\tABCD\n"
              "hd.img 1/2\t\\G.ARC\tGAME.EXE\t90000\t1988-02-15 09:25:12\t7777\n"
              "hd.img 2/2\t\\H.ARC\tdocs/game.exe\t90000\t1988-02-15 09:25:12\t7777\n"
              "bad.img\t\\D.ARC\tODD.TXT\t0\t1988-02-15 09:25:12\t0000\n");
    EXPECT_FALSE(failure);
  }
  EXPECT_EQ(FormatFound(Find(*collection_, "readme.*", failure), AnswerForm::kText),
            "one.img\t\\DOCS\\A.ARC\tREADME.TXT\t500\t1988-02-15 09:25:12\t1111\n"
            "one.img\t\\OLD\\B.ARC\tREADME.TXT\t600\t1988-02-15 09:25:12\t2222\n");
  EXPECT_FALSE(failure);
  // The `?` stands for one character, and case is ignored, so one pattern finds both `list.com`
  // and `LIST.COM`.
  EXPECT_EQ(FormatFound(Find(*collection_, "L?ST.COM", failure), AnswerForm::kText),
            "one.img\t\\DOCS\\A.ARC\tlist.com\t1234\t1988-02-15 09:25:12\tABCD\n"
            "two.img\t\\C.ARC\tLIST.COM\t1234\t1988-02-15 09:25:12\tABCD\n");
  // The last component of a stored path, and a disk of several volumes.
  EXPECT_EQ(FormatFound(Find(*collection_, "game.exe", failure), AnswerForm::kText),
            "hd.img 1/2\t\\G.ARC\tGAME.EXE\t90000\t1988-02-15 09:25:12\t7777\n"
            "hd.img 2/2\t\\H.ARC\tdocs/game.exe\t90000\t1988-02-15 09:25:12\t7777\n");
  // Only the full stored name holds `docs/`, so `GAME.EXE` on volume 1 is left out. The JSON gives
  // the CRC in decimal: 0x7777 is 30583.
  EXPECT_EQ(FormatFound(Find(*collection_, "docs/*", failure), AnswerForm::kJson),
            "{\"disk\":\"hd.img\",\"volume\":2,\"volumes\":2,\"directory\":\"\\\\\","
            "\"archive\":\"\\\\H.ARC\",\"name\":\"docs/game.exe\",\"short_name\":\"DOCS/GAME.EXE\","
            "\"size\":90000,\"stamp\":\"1988-02-15T09:25:12\",\"crc\":30583,\"crc_bits\":16}\n");
  EXPECT_TRUE(Find(*collection_, "*.ZIP", failure).empty());
  // A pattern is a value, never SQL.
  EXPECT_TRUE(Find(*collection_, "' OR 1=1 --", failure).empty());
  EXPECT_FALSE(failure);
}

// A stored name's bytes are all looked at, a NUL's and those after it
// too, side by side or not.
TEST(CollectionFindTest, ANameHoldingANulIsMatchedPastIt) {
  TempTree tree;
  std::unique_ptr<Collection> collection = OpenForWriting(tree.At("c.db"));
  ASSERT_NE(collection, nullptr);
  DiskWriter writer(*collection);
  // The length is given because a string made from the literal alone would end at the NUL, as
  // "ab". The nine bytes are two letters, the NUL and "cd.txt".
  const std::string odd("ab\0cd.txt", 9);
  ASSERT_FALSE(WriteSampleDisk(writer, {"one.img", "", {{"\\", "A.ARC", {{odd}, {"CD.TXT"}}}}}));
  for (const std::int64_t perReader : {kMembersPerReader, std::int64_t{1}}) {
    SCOPED_TRACE(perReader);
    CollectionFailure failure;
    const std::vector<MemberPlace> found = Find(*collection, "*Cd.Tx*", failure, perReader);
    EXPECT_FALSE(failure);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].storedName, odd);
    EXPECT_EQ(found[1].storedName, "CD.TXT");
    // Here `?` has to match the NUL itself. `CD.TXT` has no "ab" before it, so one member is left.
    EXPECT_TRUE(Find(*collection, "*ab?cd.tx*", failure, perReader).size() == 1u);
  }
}

// The 1234-byte group lies on disks recorded earlier, yet comes second: the order is by waste,
// 90000 * (2 - 1) against 1234 * (2 - 1). The two README.TXT differ in size and CRC and make no
// group.
TEST_F(CollectionQuestionsTest, DupsGroupsBySizeAndCrcLargestWasteFirst) {
  CollectionFailure failure;
  const std::vector<DuplicateGroup> groups = Dups(*collection_, failure);
  EXPECT_FALSE(failure);
  ASSERT_EQ(groups.size(), 2u);
  EXPECT_EQ(groups[0].Waste(), 90000u);
  EXPECT_EQ(FormatDuplicates(groups, AnswerForm::kText),
            "2 copies of 90000 bytes, CRC 7777: 90000 bytes wasted\n"
            "\thd.img 1/2\t\\G.ARC\tGAME.EXE\n"
            "\thd.img 2/2\t\\H.ARC\tdocs/game.exe\n"
            "2 copies of 1234 bytes, CRC ABCD: 1234 bytes wasted\n"
            "\tone.img\t\\DOCS\\A.ARC\tlist.com\n"
            "\ttwo.img\t\\C.ARC\tLIST.COM\n");
  const std::string json = FormatDuplicates(groups, AnswerForm::kJson);
  EXPECT_TRUE(json.starts_with(
      "{\"size\":90000,\"crc\":30583,\"crc_bits\":16,\"waste\":90000,\"copies\":[{\"disk\":"))
      << json;
  // One line for each group, however many copies it holds.
  EXPECT_EQ(std::count(json.begin(), json.end(), '\n'), 2);
}

TEST_F(CollectionQuestionsTest, DisksSayWhichMustBeReadAgain) {
  CollectionFailure failure;
  const std::vector<DiskStatus> disks = Disks(*collection_, failure);
  // Fatal on a mismatch, since `disks[4]` is read below. The two volumes of `hd.img` count as two
  // disks.
  ASSERT_EQ(disks.size(), 5u);
  EXPECT_EQ(FormatDisks(disks, AnswerForm::kText),
            "one.img\tFAT12\t\t2027-01-02T10:00:00Z\twhole\t2\t3\t\n"
            "two.img\tFAT12\t\t2027-01-02T10:00:00Z\twhole\t1\t1\t\n"
            "hd.img 1/2\tFAT12\tGAMES\t2027-01-02T10:00:00Z\twhole\t1\t1\t\n"
            "hd.img 2/2\tFAT12\tMORE\t2027-01-02T10:00:00Z\twhole\t1\t1\t\n"
            "bad.img\tFAT12\tBAD\t2027-01-02T10:00:00Z\tread again\t1\t1\t\\BAD.ARC: damaged\n");
  EXPECT_EQ(FormatDisks({disks[4]}, AnswerForm::kJson),
            "{\"disk\":\"bad.img\",\"volume\":1,\"volumes\":1,\"form\":\"FAT12\",\"label\":\"BAD\","
            "\"read_at\":\"2027-01-02T10:00:00Z\",\"whole\":false,\"read_again\":true,"
            "\"archives\":1,\"members\":1,\"problems\":\"\\\\BAD.ARC: damaged\"}\n");
}

TEST_F(CollectionQuestionsTest, ExportGivesTheRunsBytesEachDiskOnceInItsPlace) {
  // The first disk read again: its new lines, still first.
  SampleDisk again = disks_[0];
  // Drops `B.ARC`, so a line of it left over from the first reading would show in the export.
  again.archives.pop_back();
  DiskWriter writer(*collection_);
  // The same path and volume as the disk already recorded, so its rows are replaced and no sixth
  // disk is added.
  ASSERT_FALSE(WriteSampleDisk(writer, again));
  std::string expected;
  std::vector<SampleDisk> order = disks_;
  // Put in the first place, not at the end, because a disk read again keeps its position.
  order[0] = again;
  order.push_back(partial_);
  for (const SampleDisk& disk : order) {
    for (const auto& archive : disk.archives) {
      for (const auto& member : archive.members) {
        expected += SampleLine(disk, archive, member) + "\r\n";
      }
    }
  }
  std::string exported;
  int writes = 0;
  EXPECT_FALSE(Export(*collection_, [&](std::string_view bytes) {
    exported += bytes;
    ++writes;
    return true;
  }));
  EXPECT_EQ(exported, expected);
  // The six short lines arrive together in one chunk, not in a call for each line or disk.
  EXPECT_EQ(writes, 1);
}

}  // namespace
}  // namespace mirnovet
