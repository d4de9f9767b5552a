// Prepared statements and the engine's result codes.
#include "collection/sqlite_statement.h"

namespace mirnovet {

// Compiles SQL, runs it and reports how it went, with SQLite's result codes mapped to collection
// failures in one place. A statement is prepared on construction, has its parameters bound, and is
// then stepped, with columns read from the current row. The first failure is kept and stops
// further stepping until a reset, so a loop over the rows must check failure() afterwards to tell
// an error from the end.
CollectionFailure SqliteFailure(sqlite3* connection, int result) {
  CollectionFailure failure;
  // The low byte is the primary code, so an extended code falls in with its family: 526
  // (SQLITE_CANTOPEN_ISDIR) & 0xFF is 14, SQLITE_CANTOPEN.
  switch (result & 0xFF) {
    case SQLITE_OK:
    case SQLITE_ROW:
    case SQLITE_DONE:
      return failure;
    case SQLITE_NOTADB:
      failure.code = CollectionError::kNotADatabase;
      break;
    case SQLITE_CORRUPT:
      failure.code = CollectionError::kCorrupt;
      break;
    case SQLITE_READONLY:
      failure.code = CollectionError::kReadOnly;
      break;
    case SQLITE_FULL:
      failure.code = CollectionError::kDiskFull;
      break;
    case SQLITE_CANTOPEN:
      failure.code = CollectionError::kCannotOpen;
      break;
    case SQLITE_TOOBIG:
    case SQLITE_CONSTRAINT:
    case SQLITE_MISUSE:
    case SQLITE_RANGE:
      failure.code = CollectionError::kInputError;
      break;
    default:
      failure.code = CollectionError::kFailed;
      break;
  }
  // The connection describes its latest call, so this must run before another call is made on it.
  if (connection != nullptr) {
    failure.detail = sqlite3_errmsg(connection);
    const int system = sqlite3_system_errno(connection);
    if (failure.code == CollectionError::kCannotOpen) failure.systemError = system;
  } else {
    failure.detail = sqlite3_errstr(result);
  }
  return failure;
}

CollectionFailure Execute(sqlite3* connection, const char* sql) {
  return SqliteFailure(connection, sqlite3_exec(connection, sql, nullptr, nullptr, nullptr));
}

Statement::Statement(sqlite3* connection, std::string_view sql) : connection_(connection) {
  // The length is passed because a string_view need not end in a NUL. SQL that fails to compile
  // leaves statement_ null, which the binders and Step check.
  const int result = sqlite3_prepare_v2(connection, sql.data(), static_cast<int>(sql.size()),
                                        &statement_, nullptr);
  failure_ = SqliteFailure(connection, result);
}

Statement::~Statement() {
  sqlite3_finalize(statement_);
}

Statement& Statement::BindInt(int index, std::int64_t value) {
  if (statement_ != nullptr) sqlite3_bind_int64(statement_, index, value);
  return *this;
}

Statement& Statement::BindText(int index, std::string_view value) {
  if (statement_ != nullptr) {
    sqlite3_bind_text64(statement_, index, value.data(), value.size(), SQLITE_TRANSIENT,
                        SQLITE_UTF8);
  }
  return *this;
}

Statement& Statement::BindBlob(int index, std::string_view value) {
  // An empty blob is bound as a zero-length blob, never as NULL.
  if (statement_ != nullptr) {
    sqlite3_bind_blob64(statement_, index, value.empty() ? "" : value.data(), value.size(),
                        SQLITE_TRANSIENT);
  }
  return *this;
}

Statement& Statement::BindNull(int index) {
  if (statement_ != nullptr) sqlite3_bind_null(statement_, index);
  return *this;
}

Statement& Statement::BindOptionalText(int index, const std::optional<std::string>& value) {
  return value ? BindText(index, *value) : BindNull(index);
}

Statement& Statement::BindOptionalInt(int index, const std::optional<std::int64_t>& value) {
  return value ? BindInt(index, *value) : BindNull(index);
}

bool Statement::Step() {
  // Stepping again after a failure could restart the statement, so the kept failure blocks it.
  if (statement_ == nullptr || failure_) return false;
  const int result = sqlite3_step(statement_);
  if (result == SQLITE_ROW) return true;
  if (result != SQLITE_DONE) failure_ = SqliteFailure(connection_, result);
  return false;
}

CollectionFailure Statement::Run() {
  while (Step()) {
  }
  // Copied first, because Reset clears failure_.
  CollectionFailure failure = failure_;
  Reset();
  return failure;
}

void Statement::Reset() {
  if (statement_ == nullptr) return;
  sqlite3_reset(statement_);
  // sqlite3_reset alone keeps the old values; once cleared, a parameter not bound again reads as
  // NULL.
  sqlite3_clear_bindings(statement_);
  failure_ = {};  // a failed preparation leaves no statement and keeps its failure
}

// Needs a current row. NULL reads as 0, so only IsNull tells it from a stored zero.
std::int64_t Statement::Int(int column) const {
  return sqlite3_column_int64(statement_, column);
}

bool Statement::IsNull(int column) const {
  return sqlite3_column_type(statement_, column) == SQLITE_NULL;
}

std::string Statement::Bytes(int column) const {
  // The blob is fetched before its size, since fetching may convert the value. A zero-length blob
  // comes back as a null pointer.
  const void* bytes = sqlite3_column_blob(statement_, column);
  const int size = sqlite3_column_bytes(statement_, column);
  if (bytes == nullptr || size <= 0) return "";
  return std::string(static_cast<const char*>(bytes), static_cast<std::size_t>(size));
}

}  // namespace mirnovet
