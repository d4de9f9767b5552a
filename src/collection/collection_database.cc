// Opening the collection: the file's checks, the engine's settings, the
// schema's migration, and the wait for another process's lock.
#include "collection/collection_database.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>
#include <utility>
#include <vector>

#include "collection/collection_schema.h"
#include "collection/database_file.h"
#include "collection/new_collection.h"

namespace mirnovet {

namespace {

// Waits a little longer each time, up to a tenth of a second between tries:
// a writer holds the lock for one disk at most.
class SleepingWaiter : public LockWaiter {
 public:
  void Wait(int attempt) override {
    std::this_thread::sleep_for(std::chrono::milliseconds(std::min(1 + attempt, 100)));
  }
};

SleepingWaiter gSleepingWaiter;

int WaitForLock(void* waiter, int attempt) {
  static_cast<LockWaiter*>(waiter)->Wait(attempt);
  return 1;  // never give up while the holder lives: its lock goes when it ends
}

// A failure to open or write the companions of a file in a directory that
// may not be written is the file's being read-only.
CollectionFailure Refined(CollectionFailure failure) {
  if (failure.code == CollectionError::kCannotOpen &&
      (failure.systemError == EACCES || failure.systemError == EROFS ||
       failure.systemError == EPERM)) {
    failure.code = CollectionError::kReadOnly;
  }
  return failure;
}

std::int64_t PragmaValue(sqlite3* connection, const char* sql, CollectionFailure& failure) {
  Statement statement(connection, sql);
  std::int64_t value = 0;
  if (statement.Step()) value = statement.Int(0);
  if (statement.failure()) failure = statement.failure();
  return value;
}

// Every table's first and last rows read, which takes each one's pages from
// its root down both edges: a file damaged past its header is mostly caught
// in a few page reads, and any page read later that does not hold together
// fails its question as corrupt.
CollectionFailure CheckTableEdges(sqlite3* connection) {
  std::vector<std::pair<std::string, bool>> tables;  // name, with a rowid
  Statement listed(connection,
                   "SELECT name, sql NOT LIKE '%WITHOUT ROWID%' FROM sqlite_schema"
                   " WHERE type = 'table' AND rootpage > 0");
  while (listed.Step()) tables.emplace_back(listed.Bytes(0), listed.Int(1) == 1);
  if (listed.failure()) return listed.failure();
  for (const auto& [name, rowid] : tables) {
    const std::string from = "SELECT * FROM \"" + name + "\"";
    for (const std::string& sql :
         {from + " LIMIT 1", rowid ? from + " ORDER BY rowid DESC LIMIT 1" : std::string()}) {
      if (sql.empty()) continue;
      Statement edge(connection, sql.c_str());
      while (edge.Step()) {
      }
      if (edge.failure()) return edge.failure();
    }
  }
  return {};
}

// The engine's own look at what the header said, now that a WAL's later
// pages count too, and a check of the pages: every page before a write
// (a damaged file written to spreads its damage), the tables' edges before
// a question (which changes nothing, and whose own reads find the rest).
CollectionFailure CheckContents(sqlite3* connection, Access access, int& version) {
  CollectionFailure failure;
  const std::int64_t id = PragmaValue(connection, "PRAGMA application_id", failure);
  version = static_cast<int>(PragmaValue(connection, "PRAGMA user_version", failure));
  if (failure) return failure;
  Statement count(connection, "SELECT count(*) FROM sqlite_schema");
  const std::int64_t objects = count.Step() ? count.Int(0) : 0;
  if (count.failure()) return count.failure();
  if (id != kCollectionApplicationId && (id != 0 || objects != 0)) {
    return {CollectionError::kNotOurs, 0, ""};
  }
  if (version > kCollectionSchemaVersion) return {CollectionError::kNewerSchema, 0, ""};
  if (access == Access::kReadOnly) return CheckTableEdges(connection);
  Statement check(connection, "PRAGMA quick_check");
  while (check.Step()) {
    if (check.Bytes(0) != "ok") return {CollectionError::kCorrupt, 0, check.Bytes(0)};
  }
  return check.failure();
}

// Switches to WAL and brings the schema up to date, in that order: nothing
// is written before every check has passed.
CollectionFailure Prepare(sqlite3* connection, int version) {
  if (CollectionFailure failure = Execute(connection, "PRAGMA journal_mode = WAL")) {
    return failure;
  }
  if (CollectionFailure failure = Execute(connection, "PRAGMA foreign_keys = ON")) return failure;
  if (version == kCollectionSchemaVersion) return {};
  if (CollectionFailure failure = Execute(connection, "BEGIN IMMEDIATE")) return failure;
  // Another process may have brought it up to date while this one waited.
  CollectionFailure failure;
  version = static_cast<int>(PragmaValue(connection, "PRAGMA user_version", failure));
  if (!failure && version < kCollectionSchemaVersion) {
    failure = MigrateCollection(connection, version);
  }
  if (!failure) failure = Execute(connection, "COMMIT");
  if (failure) Execute(connection, "ROLLBACK");
  return failure;
}

constexpr const char* kCompanions[] = {"-wal", "-shm", "-journal"};

bool Exists(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0;
}

// The companions of `path` there now.
std::vector<std::string> CompanionsThere(const std::string& path) {
  std::vector<std::string> there;
  for (const char* suffix : kCompanions) {
    if (Exists(path + suffix)) there.push_back(path + suffix);
  }
  return there;
}

// Removes the companions that an open which failed made, where no process
// of this program can be using them: beside a damaged file or another
// program's, which every one of them refuses. A WAL is removed only while
// it holds nothing.
void RemoveMade(const std::string& path, const std::vector<std::string>& before,
                CollectionError code) {
  if (code != CollectionError::kCorrupt && code != CollectionError::kNotOurs) return;
  for (const char* suffix : kCompanions) {
    const std::string companion = path + suffix;
    if (std::find(before.begin(), before.end(), companion) != before.end()) continue;
    struct stat info {};
    if (::lstat(companion.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
    if (std::string(suffix) == "-wal" && info.st_size != 0) continue;
    ::unlink(companion.c_str());
  }
}

}  // namespace

std::unique_ptr<Collection> Collection::Open(const std::string& path, Access access,
                                             CollectionFailure& failure, LockWaiter* waiter) {
  failure = {};
  DatabaseFileFacts facts;
  if ((failure = CheckDatabaseFile(path, facts))) return nullptr;
  if (!facts.exists && access == Access::kReadOnly) {
    failure = {CollectionError::kCannotOpen, ENOENT, ""};
    return nullptr;
  }
  if (!facts.exists) {
    // Made whole aside first; then it is checked and opened as any other.
    if ((failure = MakeNewCollection(path))) return nullptr;
    if ((failure = CheckDatabaseFile(path, facts))) return nullptr;
  }
  const std::vector<std::string> companions = CompanionsThere(path);
  const int flags = SQLITE_OPEN_NOFOLLOW | SQLITE_OPEN_NOMUTEX |
                    (access == Access::kReadOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE);
  sqlite3* opened = nullptr;
  const int result = sqlite3_open_v2(path.c_str(), &opened, flags, nullptr);
  SqliteConnection connection(opened);
  if (result != SQLITE_OK) {
    failure = Refined(SqliteFailure(opened, result));
    connection.reset();
    RemoveMade(path, companions, failure.code);
    return nullptr;
  }
  sqlite3_extended_result_codes(opened, 1);
  sqlite3_busy_handler(opened, WaitForLock, waiter != nullptr ? waiter : &gSleepingWaiter);
  int version = 0;
  if (access == Access::kReadWrite && sqlite3_db_readonly(opened, "main") == 1) {
    failure = {CollectionError::kReadOnly, 0, ""};
  } else if (!(failure = CheckSameFile(path, facts)) &&
             !(failure = CheckContents(opened, access, version)) && access == Access::kReadWrite) {
    failure = Refined(Prepare(opened, version));
  }
  if (failure) {
    connection.reset();
    RemoveMade(path, companions, failure.code);
    return nullptr;
  }
  // A question reads the file where it lies, mapped, rather than page by
  // page through reads and the engine's own cache: --dups over 10,000,000
  // members reads a million rows at random and spent half its time in
  // those reads. Writers keep reads, so that a file cut short under them
  // is an error, not a signal.
  if (access == Access::kReadOnly) Execute(opened, "PRAGMA mmap_size = 2147418112");
  return std::unique_ptr<Collection>(new Collection(std::move(connection)));
}

std::optional<RecordedDisk> Collection::Lookup(const std::string& path, int volume,
                                               CollectionFailure& failure) {
  Statement statement(connection(),
                      "SELECT whole, fingerprint FROM disks WHERE path = ?1 AND volume = ?2");
  statement.BindBlob(1, path).BindInt(2, volume);
  std::optional<RecordedDisk> disk;
  if (statement.Step()) disk = RecordedDisk{statement.Int(0) == 1, statement.Bytes(1)};
  failure = statement.failure();
  return disk;
}

}  // namespace mirnovet
