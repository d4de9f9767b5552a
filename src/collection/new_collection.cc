// New collections, made aside and renamed into place.
#include "collection/new_collection.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "collection/collection_schema.h"
#include "collection/sqlite_statement.h"

namespace mirnovet {

namespace {

std::string ParentPath(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The schema and WAL mode written into the empty file at `path`.
CollectionFailure WriteSchema(const std::string& path) {
  sqlite3* opened = nullptr;
  const int result =
      sqlite3_open_v2(path.c_str(), &opened, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW, nullptr);
  SqliteConnection connection(opened);
  if (result != SQLITE_OK) return SqliteFailure(opened, result);
  CollectionFailure failure = Execute(opened, "BEGIN IMMEDIATE");
  if (!failure) failure = MigrateCollection(opened, 0);
  if (!failure) failure = Execute(opened, "COMMIT");
  // WAL is kept in the file's header: whoever opens it later is in WAL
  // from its first read.
  if (!failure) failure = Execute(opened, "PRAGMA journal_mode = WAL");
  return failure;
}

// Gives the made file `made` the name `path` unless a file has it.
int TakeName(const std::string& made, const std::string& path) {
  if (::renameat2(AT_FDCWD, made.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0) {
    return 0;
  }
  if (errno != EINVAL && errno != ENOSYS) return errno;
  // A file system without a rename that refuses to replace: a link does
  // the same, with the made name removed after it.
  if (::link(made.c_str(), path.c_str()) != 0) return errno;
  ::unlink(made.c_str());
  return 0;
}

void RemoveWithCompanions(const std::string& path) {
  for (const char* suffix : {"-wal", "-shm", "-journal"}) ::unlink((path + suffix).c_str());
  ::unlink(path.c_str());
}

}  // namespace

CollectionFailure MakeNewCollection(const std::string& path) {
  std::string made = ParentPath(path) + "/.mirnovet-collection-XXXXXX";
  const int descriptor = ::mkostemp(made.data(), O_CLOEXEC);
  if (descriptor < 0) {
    const int error = errno;
    CollectionFailure failure{CollectionError::kCannotOpen, error, ""};
    if (error == EACCES || error == EROFS || error == EPERM)
      failure.code = CollectionError::kReadOnly;
    if (error == ENOSPC || error == EDQUOT) failure = {CollectionError::kDiskFull, 0, ""};
    return failure;
  }
  // As any file the program makes: what the user's umask allows of 0666.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(descriptor, 0666 & ~mask);
  ::close(descriptor);
  CollectionFailure failure = WriteSchema(made);
  if (!failure) {
    const int error = TakeName(made, path);
    if (error != 0 && error != EEXIST) failure = {CollectionError::kCannotOpen, error, ""};
  }
  RemoveWithCompanions(made);  // gone already when renamed
  return failure;
}

}  // namespace mirnovet
