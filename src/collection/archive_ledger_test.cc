/*
 * Runs the ledger against real database files and checks what a later run or a second connection
 * finds there. A disk is started, its writes are noted, its archives are recorded one by one or
 * handed over with its end, and the end settles its state. Standings, row counts and the export
 * read the result back.
 */
#include "collection/archive_ledger.h"

#include <gtest/gtest.h>

#include <string>

#include "collection/collection_questions.h"
#include "support/sample_collection.h"
#include "support/temp_tree.h"

namespace mirnovet {
namespace {

using testing::CountRows;
using testing::OpenForWriting;
using testing::TempTree;

DiskRecord Disk(const std::string& fingerprint) {
  DiskRecord disk;
  disk.path = "one.img";
  disk.form = "FAT12";
  disk.fingerprint = fingerprint;
  return disk;
}

// The member's line ends in no stamp, so SplitLine refuses it; "A.ARC" gives the line "INA.ARC ,
// line", which shows in an export which archive it came from.
ArchiveRows Archive(const std::string& name, const std::string& directory = "\\") {
  ArchiveRows rows;
  rows.directory = directory;
  rows.archive.dosPath = directory + "\\" + name;
  rows.archive.format = "ARC";
  MemberRecord member;
  member.storedName = member.shortName = "IN" + name;
  member.originalSize = 10;
  rows.members = {member};
  rows.lines = {"IN" + name + " , line"};
  return rows;
}

std::string Exported(Collection& collection) {
  std::string text;
  EXPECT_FALSE(Export(collection, [&](std::string_view bytes) {
    text += bytes;
    return true;
  }));
  return text;
}

// What a run killed at each step leaves, as the next run finds it.
TEST(ArchiveLedgerTest, ARunStartedAgainFindsTheArchivesRecordedAndTheWriteNoted) {
  TempTree tree;
  const std::string path = tree.At("c.db");
  {
    std::unique_ptr<Collection> collection = OpenForWriting(path);
    ArchiveLedger ledger(*collection);
    DiskProgress progress;
    ASSERT_FALSE(ledger.StartDisk(Disk("f1"), DiskStart::kAnew, progress));
    EXPECT_EQ(progress.archivesDone, 0);
    // The values are offset, length and hash, as read back below. The noted writes lie end to end:
    // 0 + 20 = 20, then 20 + 20 = 40, where the third starts.
    ASSERT_FALSE(ledger.NotePending({0, 20, PendingWriteHash("x")}));
    ASSERT_FALSE(ledger.RecordArchive(Archive("A.ARC")));
    ASSERT_FALSE(ledger.NotePending({20, 20, PendingWriteHash("y")}));
    ASSERT_FALSE(ledger.RecordArchive(Archive("B.ARC", "\\SUB")));
    // Killed after the third archive's write was noted.
    ASSERT_FALSE(ledger.NotePending({40, 21, PendingWriteHash("z")}));
  }
  std::unique_ptr<Collection> collection = OpenForWriting(path);
  CollectionFailure failure;
  EXPECT_EQ(StandingOf(*collection, "one.img", 1, failure).state, DiskState::kUnfinished);
  ArchiveLedger ledger(*collection);
  DiskProgress progress;
  ASSERT_FALSE(ledger.StartDisk(Disk("f1"), DiskStart::kResume, progress));
  EXPECT_EQ(progress.archivesDone, 2);
  // Two of the three noted writes were followed by their archive's record; the one given back is
  // the third, which was not.
  ASSERT_TRUE(progress.pending.has_value());
  EXPECT_EQ(progress.pending->offset, 40);
  EXPECT_EQ(progress.pending->length, 21);
  EXPECT_EQ(progress.pending->hash, PendingWriteHash("z"));
  // The first run already recorded this directory for B.ARC, so the resumed ledger must find that
  // row again instead of adding another.
  ASSERT_FALSE(ledger.RecordArchive(Archive("C.ARC", "\\SUB")));
  ASSERT_FALSE(ledger.FinishDisk(Wholeness::kWhole, "", "LABEL"));

  const DiskStanding standing = StandingOf(*collection, "one.img", 1, failure);
  EXPECT_EQ(standing.state, DiskState::kWhole);
  EXPECT_EQ(standing.fingerprint, "f1");
  EXPECT_EQ(CountRows(path, "directories"), 2);  // "\SUB" once
  EXPECT_EQ(CountRows(path, "archives"), 3);
  EXPECT_EQ(CountRows(path, "unfinished_disks"), 0);
  EXPECT_EQ(Exported(*collection), "INA.ARC , line\r\nINB.ARC , line\r\nINC.ARC , line\r\n");

  // Read anew: what it held goes, and it is unfinished until its end.
  ASSERT_FALSE(ledger.StartDisk(Disk("f2"), DiskStart::kAnew, progress));
  // progress still held 2 archives and a noted write from the resume, so these checks also show
  // that StartDisk overwrites what it is handed.
  EXPECT_EQ(progress.archivesDone, 0);
  EXPECT_FALSE(progress.pending.has_value());
  EXPECT_EQ(CountRows(path, "archives"), 0);
  EXPECT_EQ(StandingOf(*collection, "one.img", 1, failure).state, DiskState::kUnfinished);
  ASSERT_FALSE(ledger.RecordArchive(Archive("D.ARC")));
  ASSERT_FALSE(ledger.FinishDisk(Wholeness::kNotWhole, "\\D.ARC: damaged\n", ""));
  EXPECT_EQ(StandingOf(*collection, "one.img", 1, failure).state, DiskState::kReadWithProblems);
  EXPECT_EQ(Exported(*collection), "IND.ARC , line\r\n");
}

DiskRecord DiskAt(const std::string& path) {
  DiskRecord disk = Disk("f");
  disk.path = path;
  return disk;
}

// Disks' ends kept to be committed together stay unfinished, their last
// write noted, until they are committed: at CommitFinished, before the
// same disk is started again, and when the ledger goes.
TEST(ArchiveLedgerTest, DisksEndedLaterStayUnfinishedTillTheirEndsAreCommitted) {
  TempTree tree;
  const std::string path = tree.At("c.db");
  std::unique_ptr<Collection> collection = OpenForWriting(path);
  // A second connection sees only what is committed, so states read through it show what another
  // process would find, whatever the ledger is still holding back.
  std::unique_ptr<Collection> other = OpenForWriting(path);
  CollectionFailure failure;
  auto state = [&](const std::string& disk) { return StandingOf(*other, disk, 1, failure).state; };
  {
    ArchiveLedger ledger(*collection);
    DiskProgress progress;
    for (const std::string disk : {"a.img", "b.img"}) {
      ASSERT_FALSE(ledger.StartDisk(DiskAt(disk), DiskStart::kAnew, progress));
      ASSERT_FALSE(ledger.NotePending({0, 20, PendingWriteHash("x")}));
      // The archive comes with the end instead of through RecordArchive, so it waits too: the
      // count of archives stays 0 until CommitFinished, then is 2.
      ASSERT_FALSE(ledger.FinishDisk(Wholeness::kWhole, "", "", {Archive(disk + ".ARC")},
                                     FinishCommit::kWithLater));
    }
    EXPECT_EQ(state("a.img"), DiskState::kUnfinished);
    EXPECT_EQ(state("b.img"), DiskState::kUnfinished);
    EXPECT_EQ(CountRows(path, "archives"), 0);
    ASSERT_FALSE(ledger.CommitFinished());
    EXPECT_EQ(state("a.img"), DiskState::kWhole);
    EXPECT_EQ(state("b.img"), DiskState::kWhole);
    EXPECT_EQ(CountRows(path, "archives"), 2);

    // Started again while its end waits: the end goes in first, and the
    // disk resumed finds all of it.
    ASSERT_FALSE(ledger.StartDisk(DiskAt("c.img"), DiskStart::kAnew, progress));
    ASSERT_FALSE(
        ledger.FinishDisk(Wholeness::kWhole, "", "", {Archive("C.ARC")}, FinishCommit::kWithLater));
    ASSERT_FALSE(ledger.StartDisk(DiskAt("c.img"), DiskStart::kResume, progress));
    // The one archive done can come only from the end that was waiting, since C.ARC was recorded
    // nowhere else.
    EXPECT_EQ(progress.archivesDone, 1);
    ASSERT_FALSE(ledger.FinishDisk(Wholeness::kWhole, "", "", {}, FinishCommit::kWithLater));
    EXPECT_EQ(state("c.img"), DiskState::kUnfinished);
  }
  // The ledger has gone and its destructor committed the waiting end; the collection is declared
  // outside the block and so outlives it.
  EXPECT_EQ(state("c.img"), DiskState::kWhole);
  EXPECT_EQ(Exported(*other), "INa.img.ARC , line\r\nINb.img.ARC , line\r\nINC.ARC , line\r\n");
}

// Notes stay in the file between runs, so a hash computed another way would no longer match those
// already written. For "a" the starting value is XORed with 0x61 and multiplied by the FNV prime,
// modulo 2^64.
TEST(ArchiveLedgerTest, TheHashIsFnv1a64InSixteenDigits) {
  EXPECT_EQ(PendingWriteHash(""), "cbf29ce484222325");
  EXPECT_EQ(PendingWriteHash("a"), "af63dc4c8601ec8c");
}

}  // namespace
}  // namespace mirnovet
