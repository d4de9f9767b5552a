// What can go wrong with the collection's database, as a code; the text a
// person reads is made from the code only where it is shown.
#pragma once

#include <cstdint>
#include <string>

namespace mirnovet {

enum class CollectionError : std::uint8_t {
  kNone,
  kNotADatabase,     // the file holds something other than an SQLite database
  kNotOurs,          // an SQLite database of another program
  kCorrupt,          // ours, but its pages do not hold together
  kNewerSchema,      // written by a later version of this program
  kReadOnly,         // the file or its directory may not be written
  kDiskFull,         // the disk it lies on is full
  kSymbolicLink,     // the name is a symbolic link (never followed)
  kNotARegularFile,  // a directory, a FIFO, a device
  kHardLinked,       // the file has other names too
  kOtherUsersFile,   // another user's file in a directory that everyone may write
  kCannotOpen,       // the system refused to open it (see `systemError`)
  kInputError,       // a value the database cannot hold, or a call out of order
  kFailed,           // any other failure of the database engine
};

// A failure: its code and what the system or the engine said, for the text.
struct CollectionFailure {
  CollectionError code = CollectionError::kNone;
  int systemError = 0;  // an errno value, where the system gave one
  std::string detail;   // the engine's own words, where it gave some

  explicit operator bool() const { return code != CollectionError::kNone; }
};

// The text of `failure`, for a message "DATABASE: text".
std::string DescribeCollectionFailure(const CollectionFailure& failure);

}  // namespace mirnovet
