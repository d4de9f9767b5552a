// Several read transactions on one snapshot of a WAL database, told to be
// one by the log's index header: the same before the first read began and
// after the last, so that no commit came in between.
#include "collection/snapshot_readers.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <optional>
#include <string>

namespace mirnovet {
namespace {

// The first copy of the WAL index header at the start of the -shm file:
// every commit changes its count of changes and its last frame.
constexpr std::size_t kIndexHeaderBytes = 48;
using IndexHeader = std::array<char, kIndexHeaderBytes>;

std::optional<IndexHeader> ReadIndexHeader(const std::string& shm) {
  const int descriptor = ::open(shm.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (descriptor < 0) return std::nullopt;
  IndexHeader header{};
  const ssize_t got = ::pread(descriptor, header.data(), header.size(), 0);
  ::close(descriptor);
  if (got != static_cast<ssize_t>(header.size())) return std::nullopt;
  return header;
}

// Begins a read transaction and makes it take its snapshot now.
bool BeginRead(sqlite3* connection) {
  if (Execute(connection, "BEGIN")) return false;
  Statement first(connection, "SELECT count(*) FROM sqlite_schema");
  while (first.Step()) {
  }
  return !first.failure();
}

}  // namespace

SnapshotReaders::SnapshotReaders(Collection& collection, int count) {
  sqlite3* own = collection.connection();
  const char* file = sqlite3_db_filename(own, "main");
  if (file == nullptr || *file == '\0' || sqlite3_get_autocommit(own) == 0) return;
  const std::string path = file;
  const std::optional<IndexHeader> before = ReadIndexHeader(path + "-shm");
  if (!before) return;
  connections_.push_back(own);
  bool begun = BeginRead(own);
  for (int i = 0; begun && i < count; ++i) {
    sqlite3* opened = nullptr;
    const int result =
        sqlite3_open_v2(path.c_str(), &opened,
                        SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_NOFOLLOW, nullptr);
    opened_.emplace_back(opened);
    if (result != SQLITE_OK) {
      begun = false;
      break;
    }
    sqlite3_busy_timeout(opened, 1000);
    connections_.push_back(opened);
    begun = BeginRead(opened);
  }
  if (!begun || ReadIndexHeader(path + "-shm") != before) EndReads();
}

SnapshotReaders::~SnapshotReaders() {
  EndReads();
}

void SnapshotReaders::EndReads() {
  for (sqlite3* connection : connections_) {
    if (sqlite3_get_autocommit(connection) == 0) Execute(connection, "COMMIT");
  }
  connections_.clear();
  opened_.clear();
}

}  // namespace mirnovet
