// The database file's name, owner and header, checked before it is opened.
#include "collection/database_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "collection/collection_schema.h"

namespace mirnovet {

namespace {

constexpr std::size_t kHeaderSize = 100;
constexpr char kMagic[] = "SQLite format 3";  // 16 bytes with its NUL
constexpr std::size_t kUserVersionOffset = 60;
constexpr std::size_t kApplicationIdOffset = 68;

std::int32_t BigEndian32(const unsigned char* bytes) {
  return static_cast<std::int32_t>(std::uint32_t{bytes[0]} << 24 | std::uint32_t{bytes[1]} << 16 |
                                   std::uint32_t{bytes[2]} << 8 | std::uint32_t{bytes[3]});
}

std::string ParentPath(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// In a sticky directory that others may write, anyone may plant a file by
// the name for the program to write to or to read from; another user's file
// there is used only when that user owns the directory too.
bool PlantedByAnother(const std::string& path, const struct stat& info) {
  if (info.st_uid == ::geteuid()) return false;
  struct stat directory {};
  if (::stat(ParentPath(path).c_str(), &directory) != 0) return true;  // nothing says it is safe
  const bool shared = (directory.st_mode & S_ISVTX) != 0 && (directory.st_mode & S_IWOTH) != 0;
  return shared && directory.st_uid != info.st_uid;
}

// The refusal of the entry `info` found at `path`; none when it may be used.
CollectionFailure EntryRefusal(const std::string& path, const struct stat& info) {
  CollectionFailure failure;
  if (S_ISLNK(info.st_mode)) {
    failure.code = CollectionError::kSymbolicLink;
  } else if (!S_ISREG(info.st_mode)) {
    failure.code = CollectionError::kNotARegularFile;
  } else if (info.st_nlink > 1) {
    failure.code = CollectionError::kHardLinked;
  } else if (PlantedByAnother(path, info)) {
    failure.code = CollectionError::kOtherUsersFile;
  }
  return failure;
}

CollectionFailure SystemFailure(CollectionError code, int error) {
  CollectionFailure failure;
  failure.code = code;
  failure.systemError = error;
  return failure;
}

// The companions SQLite opens by name beside the database: a link or
// another user's file planted there would take its writes.
CollectionFailure CheckCompanions(const std::string& path) {
  for (const char* suffix : {"-wal", "-shm", "-journal"}) {
    const std::string companion = path + suffix;
    struct stat info {};
    if (::lstat(companion.c_str(), &info) != 0) continue;
    if (CollectionFailure failure = EntryRefusal(companion, info)) return failure;
  }
  return {};
}

// Reads the header of the file open as `descriptor` of `size` bytes.
CollectionFailure CheckHeader(int descriptor, off_t size, DatabaseFileFacts& facts) {
  CollectionFailure failure;
  if (size == 0) return failure;  // an empty file is a database not yet written
  unsigned char header[kHeaderSize];
  const ssize_t got = ::pread(descriptor, header, sizeof header, 0);
  if (got < 0) return SystemFailure(CollectionError::kCannotOpen, errno);
  if (static_cast<std::size_t>(got) < kHeaderSize || std::memcmp(header, kMagic, 16) != 0) {
    failure.code = CollectionError::kNotADatabase;
  } else if (BigEndian32(header + kApplicationIdOffset) != kCollectionApplicationId) {
    failure.code = CollectionError::kNotOurs;
  } else {
    facts.schemaVersion = BigEndian32(header + kUserVersionOffset);
    if (facts.schemaVersion > kCollectionSchemaVersion || facts.schemaVersion < 0) {
      failure.code = CollectionError::kNewerSchema;
    }
  }
  return failure;
}

}  // namespace

CollectionFailure CheckDatabaseFile(const std::string& path, DatabaseFileFacts& facts) {
  facts = {};
  if (CollectionFailure failure = CheckCompanions(path)) return failure;
  struct stat named {};
  if (::lstat(path.c_str(), &named) != 0) {
    if (errno == ENOENT) return {};
    return SystemFailure(CollectionError::kCannotOpen, errno);
  }
  if (CollectionFailure failure = EntryRefusal(path, named)) return failure;
  // Opened without following a link and without waiting on a FIFO put in
  // the name's place since the look.
  const int descriptor = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (descriptor < 0) {
    return errno == ELOOP ? CollectionFailure{CollectionError::kSymbolicLink, 0, ""}
                          : SystemFailure(CollectionError::kCannotOpen, errno);
  }
  struct stat opened {};
  CollectionFailure failure;
  if (::fstat(descriptor, &opened) != 0) {
    failure = SystemFailure(CollectionError::kCannotOpen, errno);
  } else if (opened.st_dev != named.st_dev || opened.st_ino != named.st_ino) {
    failure.code = CollectionError::kNotARegularFile;  // swapped between the look and the open
  } else if (!(failure = CheckHeader(descriptor, opened.st_size, facts))) {
    facts.exists = true;
    facts.device = opened.st_dev;
    facts.inode = opened.st_ino;
  }
  ::close(descriptor);
  return failure;
}

CollectionFailure CheckSameFile(const std::string& path, const DatabaseFileFacts& facts) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return SystemFailure(CollectionError::kCannotOpen, errno);
  if (CollectionFailure failure = EntryRefusal(path, info)) return failure;
  if (facts.exists && (info.st_dev != facts.device || info.st_ino != facts.inode)) {
    return {CollectionError::kNotARegularFile, 0, "replaced while opened"};
  }
  if (!facts.exists && info.st_uid != ::geteuid()) {
    return {CollectionError::kOtherUsersFile, 0, ""};
  }
  return {};
}

}  // namespace mirnovet
