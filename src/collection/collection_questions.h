// What the collection answers: where a name is, which members are held
// more than once, which disks it holds and which must be read again, and
// the catalogue the runs wrote.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "collection/collection_database.h"

namespace mirnovet {

// One member found, with where it lies.
struct MemberPlace {
  std::string diskPath;
  int volume = 1;
  int volumes = 1;
  std::string directory;  // DOS path
  std::string archive;    // DOS path
  std::string storedName;
  std::string shortName;
  std::uint64_t size = 0;  // original
  std::string stamp;       // ISO 8601, as stored
  std::uint32_t crc = 0;
  int crcBits = 16;
};

// Members of the same size and CRC in more than one archive.
struct DuplicateGroup {
  std::uint64_t size = 0;
  std::uint32_t crc = 0;
  int crcBits = 16;
  std::vector<MemberPlace> copies;  // in the collection's order

  // The bytes that all copies but one take.
  std::uint64_t Waste() const { return size * (copies.size() - 1); }
};

struct DiskStatus {
  std::string path;
  int volume = 1;
  int volumes = 1;
  std::string form;
  std::string label;
  std::string readAt;
  bool whole = false;
  std::string problems;
  std::int64_t archives = 0;
  std::int64_t members = 0;

  // A disk not read whole must be read again.
  bool MustBeReadAgain() const { return !whole; }
};

// A scan of the names takes one more connection for each this many
// members, up to one for each processor (eight at most).
inline constexpr std::int64_t kMembersPerReader = 200000;

// Every member whose 8.3 name, full stored name or the last component of
// that name matches `pattern` (dos_glob.h), in the collection's order.
// A pattern that is not one 8.3 name is a scan of every member's names,
// read side by side in slices on connections of one snapshot
// (snapshot_readers.h), `membersPerReader` members a connection.
std::vector<MemberPlace> Find(Collection& collection, std::string_view pattern,
                              CollectionFailure& failure,
                              std::int64_t membersPerReader = kMembersPerReader);

// Groups of members of one size (above 0), CRC and CRC width found in more
// than one archive, the largest waste first.
std::vector<DuplicateGroup> Dups(Collection& collection, CollectionFailure& failure);

// Every disk, in the order first recorded.
std::vector<DiskStatus> Disks(Collection& collection, CollectionFailure& failure);

// The catalogue lines of every disk in the order first recorded, each
// disk once, each line as the bytes written with its CR LF, given to
// `write` a chunk at a time; `write` gives false to stop (its own failure).
CollectionFailure Export(Collection& collection,
                         const std::function<bool(std::string_view)>& write);

}  // namespace mirnovet
