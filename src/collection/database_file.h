// The checks made on a database file before SQLite is given its name: a
// link is never followed, another user's file in a shared directory is
// never used, and a file that is not a collection of this or an earlier
// version is told apart by its header alone, so that nothing is written to
// a file that is not ours.
#pragma once

#include <sys/types.h>

#include <string>

#include "collection/collection_error.h"

namespace mirnovet {

// What the checks found out about an acceptable file.
struct DatabaseFileFacts {
  bool exists = false;    // false: there is no file by the name yet
  int schemaVersion = 0;  // the header's user_version; 0 for an empty file
  dev_t device = 0;
  ino_t inode = 0;
};

// Checks `path` and its companions (the "-wal" and "-shm" files SQLite
// keeps beside it); fills `facts` when it may be opened.
CollectionFailure CheckDatabaseFile(const std::string& path, DatabaseFileFacts& facts);

// Whether `path` still names the file checked (`facts`), or, where none was,
// a regular file of the user's own that SQLite has just made.
CollectionFailure CheckSameFile(const std::string& path, const DatabaseFileFacts& facts);

}  // namespace mirnovet
