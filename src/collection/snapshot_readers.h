// Read connections beside the collection's own, all reading one snapshot
// of it, so that a question may read parts of a table side by side and
// still see the collection as it was at one moment.
#pragma once

#include <sqlite3.h>

#include <vector>

#include "collection/collection_database.h"

namespace mirnovet {

class SnapshotReaders {
 public:
  // Begins a read on `collection`'s connection and on up to `count` more
  // opened beside it. When they cannot all be had on one snapshot (a
  // commit came in between, the file is not in WAL mode, one cannot be
  // opened), there are none: connections() is empty and the collection's
  // own connection is left as it was.
  SnapshotReaders(Collection& collection, int count);
  // Ends every read.
  ~SnapshotReaders();
  SnapshotReaders(const SnapshotReaders&) = delete;
  SnapshotReaders& operator=(const SnapshotReaders&) = delete;

  // The collection's own connection first, then the others; each may be
  // used by one thread at a time.
  const std::vector<sqlite3*>& connections() const { return connections_; }

 private:
  void EndReads();

  std::vector<SqliteConnection> opened_;
  std::vector<sqlite3*> connections_;
};

}  // namespace mirnovet
