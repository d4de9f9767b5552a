/*
 * Drives DiskWriter against real SQLite files in a temporary tree and reads the rows back by SQL,
 * by the sqlite3 command or over further connections. The first tests look at what one writer
 * stores, replaces and rolls back. The later ones fork: a Signal, a byte through a pipe, tells one
 * process that the other has got to a certain point, so that the outcome does not hang on timing.
 * Children end by _exit or a kill, and the parent judges them by the status from waitpid.
 */
#include "collection/disk_writer.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "collection/collection_schema.h"
#include "collection/sqlite_statement.h"
#include "support/run_command.h"
#include "support/sample_collection.h"
#include "support/temp_tree.h"

namespace mirnovet {
namespace {

using testing::CountRows;
using testing::OpenForWriting;
using testing::SampleArchive;
using testing::SampleDisk;
using testing::TempTree;
using testing::WriteSampleDisk;

// Every column of every row of `sql`, a row a line, fields joined by '|'.
std::string Rows(sqlite3* connection, const std::string& sql) {
  sqlite3_stmt* statement = nullptr;
  EXPECT_EQ(sqlite3_prepare_v2(connection, sql.c_str(), -1, &statement, nullptr), SQLITE_OK)
      << sqlite3_errmsg(connection);
  std::string out;
  while (sqlite3_step(statement) == SQLITE_ROW) {
    for (int i = 0; i < sqlite3_column_count(statement); ++i) {
      if (i > 0) out += '|';
      // The type is asked first, since sqlite3_column_blob gives a null pointer for an empty blob
      // as well as for NULL.
      if (sqlite3_column_type(statement, i) == SQLITE_NULL) {
        out += "NULL";
      } else {
        // Numbers come back as decimal text through this call. The length is asked for after it,
        // once the conversion is done, and is needed because names may hold a NUL byte.
        const auto* bytes = static_cast<const char*>(sqlite3_column_blob(statement, i));
        out.append(bytes == nullptr ? "" : bytes,
                   static_cast<std::size_t>(sqlite3_column_bytes(statement, i)));
      }
    }
    out += '\n';
  }
  sqlite3_finalize(statement);
  return out;
}

TEST(DiskWriterTest, EveryRowComesBackAsWrittenNamesAsTheirBytes) {
  TempTree tree;
  std::unique_ptr<Collection> collection = OpenForWriting(tree.At("c.db"));
  ASSERT_NE(collection, nullptr);
  DiskWriter writer(*collection);
  const std::string hostile = "'); DROP TABLE members; --";
  // The length 10 is given so that the NUL in the middle stays part of the name.
  const std::string cp437 = std::string("CAF\x90\x00X.TXT", 10);
  DiskRecord disk{"disks/\xE9t\xE9.img",
                  2,
                  3,
                  "FAT16",
                  123456,
                  1700000000123456789,
                  "file:123456:1:abc",
                  "LAB\x80L",
                  "2027-01-02T10:00:00Z",
                  Wholeness::kNotWhole,
                  ""};
  ASSERT_FALSE(writer.BeginDisk(disk));
  RowId directory = 0, archive = 0, outer = 0, inner = 0;
  ASSERT_FALSE(writer.AddDirectory({"\\UTILS"}, directory));
  ASSERT_FALSE(writer.AddArchive(directory,
                                 {"\\UTILS\\TOOLS.ZIP", "/d/utils/tools.zip", "ZIP", 7777,
                                  DosStamp{0x1050, 0x4B26}, Damage::kDamaged},
                                 archive));
  MemberRecord member;
  member.storedName = hostile;
  member.shortName = "');DROP.TA";
  member.packedSize = 5;
  member.originalSize = 4294967296;
  member.methodNumber = 8;
  member.method = "Deflated";
  member.crc = 0xDEADBEEF;
  member.crcBits = 32;
  member.stamp = DosStamp{0x104F, 0x4B26};
  member.attributes = 0x21;
  member.verdict = "CRC error";
  ASSERT_FALSE(writer.AddMember(archive, member, outer));
  // The second member lies inside the first: the same archive, the first one's id as parent, and
  // the next ordinal, 1.
  member.parent = outer;
  member.storedName = cp437;
  member.shortName = "CAF\x90.TXT";
  member.verdict.reset();
  ASSERT_FALSE(writer.AddMember(archive, member, inner));
  ASSERT_FALSE(writer.AddLine("line one, \x01\xFF", outer));
  ASSERT_FALSE(writer.AddLine("a note", std::nullopt));
  RowId loose = 0;
  // Directory 0 means none, which the archive's row must show as NULL.
  ASSERT_FALSE(writer.AddArchive(0, {"LOOSE.ARC", "loose.arc", "ARC", 1, {}, {}}, loose));
  ASSERT_FALSE(writer.EndDisk(Wholeness::kNotWhole, "\\UTILS\\TOOLS.ZIP: damaged"));

  sqlite3* c = collection->connection();
  EXPECT_EQ(Rows(c,
                 "SELECT path, volume, volumes, form, size, mtime_ns, fingerprint, label,"
                 " read_at, whole, problems FROM disks"),
            "disks/\xE9t\xE9.img|2|3|FAT16|123456|1700000000123456789|file:123456:1:abc|LAB\x80L|"
            "2027-01-02T10:00:00Z|0|\\UTILS\\TOOLS.ZIP: damaged\n");
  EXPECT_EQ(Rows(c, "SELECT dos_path FROM directories"), "\\UTILS\n");
  EXPECT_EQ(
      Rows(
          c,
          "SELECT dos_path, host_path, format, size, dos_stamp, damaged FROM archives ORDER BY id"),
      "\\UTILS\\TOOLS.ZIP|/d/utils/tools.zip|ZIP|7777|" + std::to_string((0x1050 << 16) | 0x4B26) +
          "|1\nLOOSE.ARC|loose.arc|ARC|1|0|0\n");
  EXPECT_EQ(Rows(c, "SELECT directory IS NULL FROM archives ORDER BY id"), "0\n1\n");
  // Date 0x104F is year 8 from 1980, month 2, day 15; time 0x4B26 is 9 hours, 25 minutes and 6
  // two-second units, hence 1988-02-15T09:25:12 in the rows below.
  const std::string stamp = std::to_string((0x104F << 16) | 0x4B26);
  // The writer's insert names own_short_name and dos_stamp, not short_name and stamp, so this also
  // checks what the schema makes of them.
  EXPECT_EQ(Rows(c,
                 "SELECT parent IS NULL, ordinal, stored_name, short_name, packed_size,"
                 " original_size, method_number, method, crc, crc_bits, dos_stamp, stamp,"
                 " attributes, verdict FROM members ORDER BY id"),
            "1|0|" + hostile + "|');DROP.TA|5|4294967296|8|Deflated|3735928559|32|" + stamp +
                "|1988-02-15T09:25:12|33|CRC error\n0|1|" + cp437 +
                "|CAF\x90.TXT|5|4294967296|8|"
                "Deflated|3735928559|32|" +
                stamp + "|1988-02-15T09:25:12|33|NULL\n");
  EXPECT_EQ(Rows(c, "SELECT typeof(stored_name) FROM members LIMIT 1"), "blob\n");
  EXPECT_EQ(Rows(c, "SELECT count(*) FROM members WHERE parent = " + std::to_string(outer)), "1\n");
  // The sequence numbers run on through lines with and without a member.
  EXPECT_EQ(Rows(c, "SELECT sequence, member IS NULL, bytes FROM catalogue_lines"),
            "0|0|line one, \x01\xFF\n1|1|a note\n");
  CollectionFailure failure;
  const std::optional<RecordedDisk> recorded = collection->Lookup(disk.path, 2, failure);
  ASSERT_TRUE(recorded);
  EXPECT_FALSE(recorded->whole);
  EXPECT_EQ(recorded->fingerprint, "file:123456:1:abc");
  EXPECT_FALSE(collection->Lookup(disk.path, 1, failure));
}

TEST(DiskWriterTest, SqlitesOwnToolReadsTheCollectionAndFindsItWhole) {
  TempTree tree;
  const std::string path = tree.At("c.db");
  {
    // Writer and collection go at the end of this block, so the tool reads the file with no
    // connection of this process open.
    std::unique_ptr<Collection> collection = OpenForWriting(path);
    ASSERT_NE(collection, nullptr);
    DiskWriter writer(*collection);
    ASSERT_FALSE(WriteSampleDisk(
        writer, {"one.img", "", {{"\\", "A.ARC", {{"'); DROP TABLE members; --"}, {"CAF\x90"}}}}}));
  }
  // Needs the sqlite3 command on the machine. foreign_key_check prints a row per violation, so a
  // sound collection adds no line between ok and the application id.
  const testing::CommandResult check = testing::RunCommand(
      {"sqlite3", "-readonly", path,
       "PRAGMA integrity_check; PRAGMA foreign_key_check; PRAGMA application_id;"
       " PRAGMA user_version; PRAGMA journal_mode;"
       " SELECT hex(stored_name) FROM members ORDER BY id;"});
  ASSERT_EQ(check.exitStatus, 0) << check.error;
  EXPECT_EQ(check.output, "ok\n1296979540\n" + std::to_string(kCollectionSchemaVersion) +
                              "\nwal\n" +
                              "27293B2044524F50205441424C45206D656D626572733B202D2D\n43414690\n");
}

TEST(DiskWriterTest, ADiskReadAgainHasItsRowsReplacedAndKeepsItsPlace) {
  TempTree tree;
  std::unique_ptr<Collection> collection = OpenForWriting(tree.At("c.db"));
  ASSERT_NE(collection, nullptr);
  DiskWriter writer(*collection);
  SampleDisk one{"one.img", "ONE", {{"\\", "A.ARC", {{"X.TXT"}, {"Y.TXT"}}}}};
  const SampleDisk two{"two.img", "TWO", {{"\\", "B.ARC", {{"Z.TXT"}}}}};
  ASSERT_FALSE(WriteSampleDisk(writer, one));
  ASSERT_FALSE(WriteSampleDisk(writer, two));
  one.fingerprint = "file:2:2:changed";
  one.archives = {{"\\", "C.ARC", {{"W.TXT"}}}};
  ASSERT_FALSE(WriteSampleDisk(writer, one));
  sqlite3* c = collection->connection();
  // one.img was written last but still comes first by id: its row was updated, not inserted again,
  // and its A.ARC with X.TXT and Y.TXT is gone.
  EXPECT_EQ(Rows(c,
                 "SELECT d.path, a.dos_path, m.stored_name FROM members m"
                 " JOIN archives a ON a.id = m.archive JOIN disks d ON d.id = a.disk"
                 " ORDER BY d.id, m.id"),
            "one.img|\\C.ARC|W.TXT\ntwo.img|\\B.ARC|Z.TXT\n");
  // One directory and one line for each disk; what one.img held at first counts in neither.
  EXPECT_EQ(Rows(c, "SELECT count(*) FROM directories"), "2\n");
  EXPECT_EQ(Rows(c, "SELECT count(*) FROM catalogue_lines"), "2\n");
  CollectionFailure failure;
  EXPECT_EQ(collection->Lookup("one.img", 1, failure)->fingerprint, "file:2:2:changed");
}

TEST(DiskWriterTest, ADiskAbandonedOrLeftUnendedLeavesNothing) {
  TempTree tree;
  std::unique_ptr<Collection> collection = OpenForWriting(tree.At("c.db"));
  ASSERT_NE(collection, nullptr);
  {
    DiskWriter writer(*collection);
    ASSERT_FALSE(WriteSampleDisk(writer, {"kept.img", "", {{"\\", "A.ARC", {{"X"}}}}}));
    ASSERT_FALSE(writer.BeginDisk({.path = "abandoned.img"}));
    writer.AbandonDisk();
    // Left open on purpose: the writer's destructor has to roll it back at the end of the block.
    ASSERT_FALSE(writer.BeginDisk({.path = "unended.img"}));
    RowId directory = 0;
    ASSERT_FALSE(writer.AddDirectory({"\\"}, directory));
  }
  EXPECT_EQ(CountRows(tree.At("c.db"), "disks"), 1);
  EXPECT_EQ(CountRows(tree.At("c.db"), "directories"), 1);
}

// A pipe that a parent and a child pass one byte at a time through.
struct Signal {
  int ends[2] = {-1, -1};
  Signal() { EXPECT_EQ(::pipe(ends), 0); }
  ~Signal() {
    ::close(ends[0]);
    ::close(ends[1]);
  }
  // A byte given before the other side asks waits in the pipe, so Give may come before Take.
  void Give() const { EXPECT_EQ(::write(ends[1], "x", 1), 1); }
  bool Take() const {
    char byte = 0;
    // Blocks until a byte comes and takes just one, so that one Give wakes one waiter.
    return ::read(ends[0], &byte, 1) == 1;
  }
};

TEST(DiskWriterTest, AProcessKilledMidDiskLeavesOnlyWholeDisks) {
  TempTree tree;
  const std::string path = tree.At("c.db");
  {
    // Closed before the fork, because an SQLite connection must not be carried into a child
    // process.
    std::unique_ptr<Collection> collection = OpenForWriting(path);
    ASSERT_NE(collection, nullptr);
    DiskWriter writer(*collection);
    ASSERT_FALSE(WriteSampleDisk(writer, {"whole.img", "", {{"\\", "A.ARC", {{"X"}, {"Y"}}}}}));
  }
  Signal midDisk;
  const pid_t child = ::fork();
  if (child == 0) {
    CollectionFailure failure;
    // The child opens a connection of its own, and leaves by _exit, which skips the destructors
    // and exit handlers it inherited.
    std::unique_ptr<Collection> collection = Collection::Open(path, Access::kReadWrite, failure);
    if (collection == nullptr) ::_exit(2);
    DiskWriter writer(*collection);
    RowId directory = 0, archive = 0, member = 0;
    writer.BeginDisk({.path = "killed.img"});
    writer.AddDirectory({"\\"}, directory);
    writer.AddArchive(directory, {"\\B.ARC", "b", "ARC", 1, {}, Damage::kIntact}, archive);
    for (int i = 0; i < 500; ++i) writer.AddMember(archive, {.storedName = "M"}, member);
    // Given after the last row, so the parent looks while the transaction is open and the child
    // waits in pause.
    midDisk.Give();
    ::pause();
    ::_exit(3);
  }
  ASSERT_TRUE(midDisk.Take());
  // Another connection, while the disk is half written, sees none of it.
  EXPECT_EQ(CountRows(path, "disks"), 1);
  EXPECT_EQ(CountRows(path, "members"), 2);
  ::kill(child, SIGKILL);
  int status = 0;
  ::waitpid(child, &status, 0);
  // The child was ended by the signal and not by an exit of its own, so no destructor of its
  // writer rolled anything back.
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(CountRows(path, "disks"), 1);
  EXPECT_EQ(CountRows(path, "members"), 2);
  // The lock went with the process: the next writer gets on at once.
  std::unique_ptr<Collection> collection = OpenForWriting(path);
  ASSERT_NE(collection, nullptr);
  DiskWriter writer(*collection);
  EXPECT_FALSE(WriteSampleDisk(writer, {"next.img", "", {{"\\", "C.ARC", {{"Z"}}}}}));
  EXPECT_EQ(CountRows(path, "members"), 3);
}

TEST(DiskWriterTest, ProcessesMakingAndWritingOneCollectionAtOnceLoseNoRow) {
  TempTree tree;
  const std::string path = tree.At("c.db");
  constexpr int kWriters = 4;
  constexpr int kDisks = 25;
  constexpr int kMembers = 40;
  Signal start;
  pid_t children[kWriters];
  // None of them finds the collection there: each may be the one to make it.
  for (int c = 0; c < kWriters; ++c) {
    children[c] = ::fork();
    if (children[c] == 0) {
      // The children wait here until all have been forked, so that they open the collection at
      // nearly the same time.
      if (!start.Take()) ::_exit(4);
      CollectionFailure failure;
      std::unique_ptr<Collection> collection = Collection::Open(path, Access::kReadWrite, failure);
      if (collection == nullptr) {
        std::fprintf(stderr, "%s\n", DescribeCollectionFailure(failure).c_str());
        ::_exit(2);
      }
      DiskWriter writer(*collection);
      for (int d = 0; d < kDisks; ++d) {
        // Paths such as p0d0.img and p3d24.img differ between processes and disks, so no upsert
        // replaces another's row.
        SampleDisk disk{"p" + std::to_string(c) + "d" + std::to_string(d) + ".img", "", {}};
        disk.archives.push_back({"\\", "A.ARC", {}});
        for (int m = 0; m < kMembers; ++m) disk.archives[0].members.push_back({"M"});
        if (WriteSampleDisk(writer, disk)) ::_exit(3);
      }
      ::_exit(0);
    }
  }
  for (int c = 0; c < kWriters; ++c) start.Give();
  for (const pid_t child : children) {
    int status = 0;
    ::waitpid(child, &status, 0);
    // The exit status tells where a child stopped: 4 no start signal, 2 no collection, 3 a disk
    // not written.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
  // 4 x 25 = 100 disks, and with 40 members each 4000 members and as many lines.
  EXPECT_EQ(CountRows(path, "disks"), kWriters * kDisks);
  EXPECT_EQ(CountRows(path, "members"), kWriters * kDisks * kMembers);
  EXPECT_EQ(CountRows(path, "catalogue_lines"), kWriters * kDisks * kMembers);
}

// Counts the waits; at the one given it lets the holder of the lock go.
class CountingWaiter : public LockWaiter {
 public:
  CountingWaiter(int release, const Signal& signal) : release_(release), signal_(signal) {}
  void Wait(int attempt) override {
    ++waits;
    // Tested for equality, so that later attempts do not write further bytes.
    if (attempt == release_) signal_.Give();
    ::usleep(200);
  }
  int waits = 0;

 private:
  int release_;
  const Signal& signal_;
};

TEST(DiskWriterTest, AWriterWaitsForAsLongAsAnotherProcessHoldsTheLock) {
  TempTree tree;
  const std::string path = tree.At("c.db");
  // Makes the collection and closes it at once, so that both processes open one that is already
  // there and no connection crosses the fork.
  ASSERT_NE(OpenForWriting(path), nullptr);
  Signal held;
  Signal release;
  const pid_t child = ::fork();
  if (child == 0) {
    CollectionFailure failure;
    std::unique_ptr<Collection> collection = Collection::Open(path, Access::kReadWrite, failure);
    if (collection == nullptr) ::_exit(2);
    DiskWriter writer(*collection);
    // From here the child holds the write lock, taken by BEGIN IMMEDIATE, until its EndDisk.
    if (writer.BeginDisk({.path = "holder.img"})) ::_exit(3);
    held.Give();
    // The byte comes from the parent's CountingWaiter, so the lock is held until the parent has
    // waited often enough.
    if (!release.Take()) ::_exit(4);
    ::_exit(writer.EndDisk(Wholeness::kWhole, "") ? 5 : 0);
  }
  ASSERT_TRUE(held.Take());
  // Far more tries than any fixed patience would allow: the writer goes on
  // only when the holder has let go.
  constexpr int kRelease = 3000;
  // Declared before the collection that is given its address, so it is destroyed after it. At 200
  // microseconds a wait, 3000 waits come to about 0.6 seconds or more.
  CountingWaiter waiter(kRelease, release);
  CollectionFailure failure;
  std::unique_ptr<Collection> collection =
      Collection::Open(path, Access::kReadWrite, failure, &waiter);
  ASSERT_NE(collection, nullptr) << DescribeCollectionFailure(failure);
  DiskWriter writer(*collection);
  EXPECT_FALSE(WriteSampleDisk(writer, {"waiter.img", "", {{"\\", "A.ARC", {{"X"}}}}}));
  // The count covers the waits of opening and of writing together; passing 3000 shows that the
  // writer did not give up while the lock was held.
  EXPECT_GT(waiter.waits, kRelease);
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(CountRows(path, "disks"), 2);
}

}  // namespace
}  // namespace mirnovet
