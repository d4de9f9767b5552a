/*
 * Exercises opening, creating and refusing a collection on a real file system, checking both the
 * failure code and what stays on disk. Each test builds its files in a temporary tree, often by a
 * real write through the collection's own writer, then damages them, relinks them or changes their
 * rights before opening them. Files are compared from before to after, so an open that refuses but
 * leaves a trace still fails. Cases that need another user or a full disk run in a forked child,
 * whose exit status is the only result the parent sees.
 */
#include "collection/collection_database.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <sched.h>
#include <sqlite3.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <string>

#include "collection/collection_schema.h"
#include "collection/disk_writer.h"
#include "support/sample_collection.h"
#include "support/temp_tree.h"

namespace mirnovet {
namespace {

using testing::CountRows;
using testing::FileContents;
using testing::Listing;
using testing::OpenForWriting;
using testing::SampleDisk;
using testing::TempTree;
using testing::WriteSampleDisk;

// Root is not bound by permission bits, so the tests of file rights switch to this unprivileged
// id, used as both user and group.
constexpr uid_t kNobody = 65534;

// Runs `sql` on the database at `path` through a plain connection, as
// another program would.
void RawExecute(const std::string& path, const std::string& sql) {
  // Opening creates a missing file, so a case may call this on a path where nothing lies yet.
  sqlite3* connection = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &connection), SQLITE_OK);
  EXPECT_EQ(sqlite3_exec(connection, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK)
      << sqlite3_errmsg(connection);
  sqlite3_close(connection);
}

std::int64_t RawPragma(const std::string& path, const std::string& pragma) {
  sqlite3* connection = nullptr;
  sqlite3_open_v2(path.c_str(), &connection, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* statement = nullptr;
  std::int64_t value = -1;
  if (sqlite3_prepare_v2(connection, ("PRAGMA " + pragma).c_str(), -1, &statement, nullptr) ==
          SQLITE_OK &&
      sqlite3_step(statement) == SQLITE_ROW) {
    value = sqlite3_column_int64(statement, 0);
  }
  sqlite3_finalize(statement);
  sqlite3_close(connection);
  return value;
}

// A collection of one disk of `members` members at `path`, closed.
void MakeCollection(const std::string& path, int members = 3) {
  std::unique_ptr<Collection> collection = OpenForWriting(path);
  ASSERT_NE(collection, nullptr);
  // Declared after the collection, so it is destroyed first, while the collection it refers to
  // still lives.
  DiskWriter writer(*collection);
  SampleDisk disk{"one.img", "ONE", {{"\\", "A.ARC", {}}}};
  for (int m = 0; m < members; ++m) {
    // Sizes grow with the index: with three members, the last is M2.TXT of 102 bytes.
    disk.archives[0].members.push_back({"M" + std::to_string(m) + ".TXT", 100u + m});
  }
  // A CollectionFailure converts to true when its code is not kNone, so false here means the disk
  // was written.
  ASSERT_FALSE(WriteSampleDisk(writer, disk));
}

TEST(CollectionDatabaseTest, ANewCollectionIsMadeOursAndOpensAgain) {
  TempTree tree;
  const std::string path = tree.At("c.db");
  MakeCollection(path);
  EXPECT_EQ(RawPragma(path, "application_id"), kCollectionApplicationId);
  EXPECT_EQ(RawPragma(path, "user_version"), kCollectionSchemaVersion);
  const std::string header = FileContents(path).substr(0, 20);
  // Byte 18 of an SQLite header is the write version, 1 for a rollback journal and 2 for WAL. It
  // lies in the file itself, so it can be read after the collection is closed.
  EXPECT_EQ(header[18], 2) << "the header says WAL";
  CollectionFailure failure;
  EXPECT_NE(Collection::Open(path, Access::kReadOnly, failure), nullptr)
      << DescribeCollectionFailure(failure);
  // An empty file is a collection not yet written.
  tree.WriteFile("empty.db", "");
  EXPECT_NE(OpenForWriting(tree.At("empty.db")), nullptr);
  EXPECT_EQ(RawPragma(tree.At("empty.db"), "application_id"), kCollectionApplicationId);
}

// One kind of bad file: `make` builds it at `path`, which is c.db in an empty tree, and `expected`
// must come back for both kinds of access.
struct BadCase {
  const char* name;
  std::function<void(TempTree&, const std::string& path)> make;
  CollectionError expected;
};

TEST(CollectionDatabaseTest, ABadDatabaseIsRefusedAndNothingChanges) {
  const BadCase cases[] = {
      {"text",
       [](TempTree& t, const std::string&) {
         t.WriteFile("c.db", std::string(300, 'x') + "\nnot a database\n");
       },
       CollectionError::kNotADatabase},
      {"short text", [](TempTree& t, const std::string&) { t.WriteFile("c.db", "SQLite"); },
       CollectionError::kNotADatabase},
      {"another program's",
       [](TempTree&, const std::string& p) {
         // The application id is never set here, so it stays at SQLite's default of 0.
         RawExecute(p, "CREATE TABLE t (x); INSERT INTO t VALUES (1)");
       },
       CollectionError::kNotOurs},
      {"another program's in WAL",
       [](TempTree&, const std::string& p) {
         RawExecute(p, "PRAGMA journal_mode = WAL; CREATE TABLE t (x); INSERT INTO t VALUES (1)");
       },
       CollectionError::kNotOurs},
      {"another id",
       [](TempTree&, const std::string& p) {
         // Matching the user version is not enough: the application id decides whose database it
         // is.
         RawExecute(p, "PRAGMA application_id = 7; PRAGMA user_version = 1");
       },
       CollectionError::kNotOurs},
      {"newer",
       [](TempTree&, const std::string& p) {
         MakeCollection(p);
         RawExecute(p, "PRAGMA user_version = " + std::to_string(kCollectionSchemaVersion + 1));
       },
       CollectionError::kNewerSchema},
      {"corrupt",
       [](TempTree& t, const std::string& p) {
         // Enough members to carry the file well past its first 4096 bytes, where the damage
         // starts.
         MakeCollection(p, 400);
         std::string bytes = FileContents(p);
         // The first 4096 bytes stay whole, header and application id included, so the file is
         // still known as a collection and the refusal is for damage, not for kNotOurs.
         for (std::size_t i = 4096; i < bytes.size(); i += 7) bytes[i] = '\x55';
         t.WriteFile("c.db", bytes);
       },
       CollectionError::kCorrupt},
      {"symbolic link",
       [](TempTree& t, const std::string& p) {
         // The target is a good collection, so only the link can be the reason for the refusal.
         MakeCollection(t.At("real.db"));
         ASSERT_EQ(::symlink("real.db", p.c_str()), 0);
       },
       CollectionError::kSymbolicLink},
      {"link to nowhere",
       [](TempTree&, const std::string& p) { ASSERT_EQ(::symlink("gone.db", p.c_str()), 0); },
       CollectionError::kSymbolicLink},
      {"link as its WAL",
       [](TempTree& t, const std::string& p) {
         // The database itself is good; only the name SQLite would use for its log is a link, and
         // writing through it would change "elsewhere".
         MakeCollection(p);
         t.WriteFile("elsewhere", "keep");
         ASSERT_EQ(::symlink("elsewhere", (p + "-wal").c_str()), 0);
       },
       CollectionError::kSymbolicLink},
      {"directory", [](TempTree& t, const std::string&) { t.MakeDirectory("c.db"); },
       CollectionError::kNotARegularFile},
      {"hard linked",
       [](TempTree& t, const std::string& p) {
         MakeCollection(p);
         // The file now has two names, which is the whole of what is wrong with it.
         ASSERT_EQ(::link(p.c_str(), t.At("other.db").c_str()), 0);
       },
       CollectionError::kHardLinked},
  };
  for (const BadCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempTree tree;
    const std::string path = tree.At("c.db");
    c.make(tree, path);
    // Taken after `make`, so any side file that an open leaves behind shows as a difference.
    const std::vector<std::string> before = Listing(tree.path());
    const std::string bytes = FileContents(path);
    // Only the WAL link case makes this file; it shows whether an open wrote through the link.
    const std::string elsewhere = FileContents(tree.At("elsewhere"));
    for (const Access access : {Access::kReadWrite, Access::kReadOnly}) {
      // Fresh for each open, so a code left from the first cannot satisfy the second.
      CollectionFailure failure;
      EXPECT_EQ(Collection::Open(path, access, failure), nullptr);
      EXPECT_EQ(failure.code, c.expected) << DescribeCollectionFailure(failure);
      EXPECT_FALSE(DescribeCollectionFailure(failure).empty());
    }
    EXPECT_EQ(Listing(tree.path()), before);
    EXPECT_EQ(FileContents(path), bytes);
    EXPECT_EQ(FileContents(tree.At("elsewhere")), elsewhere);
  }
}

// Read-only access must not create the file, and write access must not create missing parent
// directories. The tree stays empty after both.
TEST(CollectionDatabaseTest, AMissingCollectionIsNoCollectionToAsk) {
  TempTree tree;
  CollectionFailure failure;
  EXPECT_EQ(Collection::Open(tree.At("none.db"), Access::kReadOnly, failure), nullptr);
  EXPECT_EQ(failure.code, CollectionError::kCannotOpen);
  EXPECT_EQ(DescribeCollectionFailure(failure), "cannot open: No such file or directory");
  EXPECT_TRUE(Listing(tree.path()).empty());
  EXPECT_EQ(Collection::Open(tree.At("no/such/dir.db"), Access::kReadWrite, failure), nullptr);
  EXPECT_EQ(failure.code, CollectionError::kCannotOpen);
  EXPECT_TRUE(Listing(tree.path()).empty());
}

// Runs `body` in a child process as `user` (as it is when root is not
// the suite's user), giving its exit status: 0 when all went as it hoped.
int InChild(uid_t user, const std::function<int()>& body) {
  // The child leaves by _exit, so it runs neither the parent's exit handlers nor its destructors,
  // which would remove the temporary tree.
  const pid_t child = ::fork();
  if (child == 0) {
    // The group goes first: once the user is no longer root, setgid would be refused. Status 90
    // means that the switch itself failed.
    if (::geteuid() == 0 && user != 0 && (::setgid(user) != 0 || ::setuid(user) != 0)) {
      ::_exit(90);
    }
    ::_exit(body());
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  // A child killed by a signal gives 128 plus its number, so signal 11 gives 139.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Turns the result into an exit status, since an expectation failing in the child would not reach
// the parent: 0 for the expected refusal, 1 when the open succeeded, else 10 plus the code, so
// kCannotOpen gives 21.
int RefusedAs(const std::string& path, CollectionError expected) {
  CollectionFailure failure;
  if (Collection::Open(path, Access::kReadWrite, failure) != nullptr) return 1;
  return failure.code == expected ? 0 : 10 + static_cast<int>(failure.code);
}

// Two ways to be unwritable: a read-only file in an open directory, and a writable file in a
// directory that is shut. The second counts because SQLite keeps its journal or WAL beside the
// database. Both collections are made before the rights are taken away.
TEST(CollectionDatabaseTest, ACollectionThatCannotBeWrittenIsRefusedForWriting) {
  TempTree tree;
  ::chmod(tree.path().c_str(), 0777);
  tree.MakeDirectory("shut");
  const std::string inShut = tree.At("shut/c.db");
  const std::string locked = tree.At("c.db");
  MakeCollection(locked);
  MakeCollection(inShut);
  ::chmod(locked.c_str(), 0444);
  ::chmod(inShut.c_str(), 0666);
  ::chmod(tree.At("shut").c_str(), 0555);
  const std::string before = FileContents(locked);
  const std::vector<std::string> shutBefore = Listing(tree.At("shut"));
  EXPECT_EQ(InChild(kNobody, [&] { return RefusedAs(locked, CollectionError::kReadOnly); }), 0);
  EXPECT_EQ(InChild(kNobody, [&] { return RefusedAs(inShut, CollectionError::kReadOnly); }), 0);
  EXPECT_EQ(FileContents(locked), before);
  EXPECT_EQ(Listing(tree.At("shut")), shutBefore);
  // Still a collection to ask.
  EXPECT_EQ(InChild(kNobody,
                    [&] {
                      CollectionFailure failure;
                      return Collection::Open(locked, Access::kReadOnly, failure) ? 0 : 1;
                    }),
            0);
  ::chmod(tree.At("shut").c_str(), 0755);
}

// Searches 60000 to 64999, which leaves out kNobody; 0 means that none was free, and the caller
// must reject it, as 0 is root.
uid_t UnusedUid() {
  for (uid_t uid = 60000; uid < 65000; ++uid) {
    if (::getpwuid(uid) == nullptr) return uid;
  }
  return 0;
}

TEST(CollectionDatabaseTest, AnotherUsersFileInASharedDirectoryIsNeverUsed) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can give a file to another user";
  const uid_t other = UnusedUid();
  ASSERT_NE(other, 0u);
  // Either the database belongs to the other user, or only an empty WAL lies there, waiting for a
  // database not yet made.
  for (const char* planted : {"c.db", "c.db-wal"}) {
    SCOPED_TRACE(planted);
    TempTree tree;
    ::chmod(tree.path().c_str(), 0777);
    tree.MakeDirectory("shared");
    ::chmod(tree.At("shared").c_str(), 01777);
    const std::string path = tree.At("shared/c.db");
    if (std::string(planted) == "c.db") {
      MakeCollection(path);
    } else {
      tree.WriteFile("shared/c.db-wal", "");
    }
    ASSERT_EQ(::chown(tree.At(std::string("shared/") + planted).c_str(), other, other), 0);
    const std::vector<std::string> before = Listing(tree.At("shared"));
    const std::string bytes = FileContents(path);
    // Root is refused as well, though no permission bit would stop it.
    for (const uid_t user : {kNobody, uid_t{0}}) {
      EXPECT_EQ(InChild(user, [&] { return RefusedAs(path, CollectionError::kOtherUsersFile); }),
                0);
    }
    EXPECT_EQ(Listing(tree.At("shared")), before);
    EXPECT_EQ(FileContents(path), bytes);
  }
}

// Mounts a small tmpfs at `folder` in a mount namespace of this process's
// own (a child just forked); false where the kernel allows none.
bool MountSmallDisk(const std::string& folder) {
  if (::unshare(CLONE_NEWNS) != 0) return false;
  // Makes the mounts private first; where they are shared, the new tmpfs would otherwise spread to
  // the parent's namespace.
  if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return false;
  return ::mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=512k") == 0;
}

// Fills the disk at `folder` with files of 8 KiB, then frees `free` of them.
void FillDisk(const std::string& folder, int free) {
  int files = 0;
  for (;; ++files) {
    std::ofstream out(folder + "/fill" + std::to_string(files), std::ios::binary);
    out << std::string(8192, 'f');
    // Forces the bytes out so that a full disk shows in the stream's state here, not only when the
    // file is closed.
    out.flush();
    if (!out) break;
  }
  for (int f = 0; f <= free && f <= files; ++f)
    ::unlink((folder + "/fill" + std::to_string(f)).c_str());
}

TEST(CollectionDatabaseTest, OnAFullDiskNothingIsHalfWrittenAndNothingLeftBehind) {
  if (::geteuid() != 0) GTEST_SKIP() << "a tmpfs of its own needs root";
  TempTree tree;
  tree.MakeDirectory("disk");
  const std::string folder = tree.At("disk");
  // The mount lives in the child's namespace and goes when the child ends. Each check has its own
  // status: 2 to 6 for plain ones, from 20 or 40 up for an unexpected failure code, 77 for a skip.
  const int status = InChild(0, [&] {
    if (!MountSmallDisk(folder)) return 77;
    MakeCollection(folder + "/c.db");
    if (CountRows(folder + "/c.db", "members") != 3) return 2;
    FillDisk(folder, 8);
    // A disk too large for what is left: it goes in whole or not at all.
    {
      CollectionFailure failure;
      std::unique_ptr<Collection> collection =
          Collection::Open(folder + "/c.db", Access::kReadWrite, failure);
      // The open may itself run out of space; its failure is then the one judged below.
      if (collection != nullptr) {
        DiskWriter writer(*collection);
        SampleDisk disk{"big.img", "", {{"\\", "A.ARC", {}}}};
        // 20000 names of 40 bytes are 800000 bytes, more than the whole disk of 524288.
        for (int m = 0; m < 20000; ++m) disk.archives[0].members.push_back({std::string(40, 'n')});
        failure = WriteSampleDisk(writer, disk);
      }
      if (failure.code != CollectionError::kDiskFull) return 20 + static_cast<int>(failure.code);
    }
    // The collection is closed by now, so this counts what is really kept: the first three members
    // and none of the 20000.
    if (CountRows(folder + "/c.db", "members") != 3) return 3;
    if (CountRows(folder + "/c.db", "disks") != 1) return 4;
    // A new collection where nothing more fits: refused, and no file left.
    FillDisk(folder, -1);
    CollectionFailure failure;
    if (Collection::Open(folder + "/new.db", Access::kReadWrite, failure) != nullptr) return 5;
    if (failure.code != CollectionError::kDiskFull) return 40 + static_cast<int>(failure.code);
    for (const std::string& name : Listing(folder)) {
      if (name.starts_with("new.db")) return 6;
    }
    return 0;
  });
  if (status == 77) GTEST_SKIP() << "no private mount namespace here";
  EXPECT_EQ(status, 0);
}

}  // namespace
}  // namespace mirnovet
