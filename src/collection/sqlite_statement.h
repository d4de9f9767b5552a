// A thin hold on SQLite: the connection and prepared statements closed by
// their owners, every value bound as a parameter, and the engine's result
// codes turned into the collection's failures.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "collection/collection_error.h"

namespace mirnovet {

struct SqliteCloser {
  void operator()(sqlite3* connection) const { sqlite3_close_v2(connection); }
};
using SqliteConnection = std::unique_ptr<sqlite3, SqliteCloser>;

// The failure that an engine's result code stands for, with its message.
CollectionFailure SqliteFailure(sqlite3* connection, int result);

// Runs SQL that takes no values and gives no rows (schema, pragmas).
CollectionFailure Execute(sqlite3* connection, const char* sql);

// One prepared statement. Parameters are numbered from 1; blobs and texts
// are copied by the engine when bound, so the caller's bytes may go.
class Statement {
 public:
  Statement(sqlite3* connection, std::string_view sql);
  ~Statement();
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  // The failure of the preparation, if it failed.
  const CollectionFailure& failure() const { return failure_; }

  Statement& BindInt(int index, std::int64_t value);
  Statement& BindText(int index, std::string_view value);
  Statement& BindBlob(int index, std::string_view value);
  Statement& BindNull(int index);
  Statement& BindOptionalText(int index, const std::optional<std::string>& value);
  Statement& BindOptionalInt(int index, const std::optional<std::int64_t>& value);

  // Steps once: true with a row to read, false at the end; a failure is
  // kept (failure()) and ends the rows.
  bool Step();
  // Steps to the end of a statement that gives no rows; resets it for the
  // next use with its bindings cleared.
  CollectionFailure Run();
  void Reset();

  std::int64_t Int(int column) const;
  bool IsNull(int column) const;
  // A text or blob column's bytes, whatever they are.
  std::string Bytes(int column) const;

 private:
  sqlite3* connection_;
  sqlite3_stmt* statement_ = nullptr;
  CollectionFailure failure_;
};

}  // namespace mirnovet
