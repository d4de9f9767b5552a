// The collection's database: an SQLite file of this program's own, opened
// after its checks (database_file.h), in WAL mode, its schema brought up to
// date, and waiting for as long as another process holds its lock.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "collection/collection_error.h"
#include "collection/sqlite_statement.h"

namespace mirnovet {

enum class Access : std::uint8_t {
  kReadWrite,  // made when absent; a file that cannot be written is refused
  kReadOnly,   // for the questions and the export: must exist
};

// What happens while another process holds the database's lock: the
// connection tries again after each Wait, for as long as it takes.
class LockWaiter {
 public:
  virtual ~LockWaiter() = default;
  // Called before try number `attempt` (from 0); returns when it may be made.
  virtual void Wait(int attempt) = 0;
};

// What the collection holds of one disk, for a run that resumes.
struct RecordedDisk {
  bool whole = false;
  std::string fingerprint;
};

class Collection {
 public:
  // Opens (or with kReadWrite makes, new_collection.h) the collection at
  // `path`. On a failure gives nullptr and `failure`, and leaves the file as
  // it was. `waiter` (the program's own sleep when null) must outlive the
  // collection.
  static std::unique_ptr<Collection> Open(const std::string& path, Access access,
                                          CollectionFailure& failure, LockWaiter* waiter = nullptr);

  sqlite3* connection() const { return connection_.get(); }

  // The disk recorded as `path`'s volume `volume`, if any.
  std::optional<RecordedDisk> Lookup(const std::string& path, int volume,
                                     CollectionFailure& failure);

 private:
  explicit Collection(SqliteConnection connection) : connection_(std::move(connection)) {}

  SqliteConnection connection_;
};

}  // namespace mirnovet
