// Fingerprints of image files and directories.
#include "collection/disk_fingerprint.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <vector>

#define XXH_INLINE_ALL
#include <xxhash.h>

namespace mirnovet {

namespace {

// Recorded hashes depend on this length: with another value, larger images would hash differently
// and SameDisk would take them for changed.
constexpr std::size_t kEnd = 64 * 1024;

std::string Hex(std::uint64_t value) {
  char text[20];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
  return text;
}

// Reads `size` bytes at `offset`, fewer only at the file's end.
bool ReadAt(int descriptor, std::uint64_t offset, std::size_t size, std::string& out) {
  out.assign(size, '\0');
  std::size_t got = 0;
  while (got < size) {
    const ssize_t n =
        ::pread(descriptor, out.data() + got, size - got, static_cast<off_t>(offset + got));
    // An interrupted read is tried again. pread may also give less than asked, so the loop goes on
    // from `got` until the size is reached or a 0 marks the file's end.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  out.resize(got);
  return true;
}

}  // namespace

void FingerprintBuilder::Mix(std::string_view bytes) {
  for (const char c : bytes) {
    // The cast keeps a byte above 0x7F from being sign-extended over the upper bits of the hash.
    // XOR before the multiplication is what makes this FNV-1a.
    hash_ ^= static_cast<unsigned char>(c);
    hash_ *= 0x100000001b3ULL;
  }
}

void FingerprintBuilder::Add(std::string_view bytes) {
  // The length goes in ahead of the bytes: "ab" is mixed as 2 in eight bytes, then a and b. The
  // cast picks the integer overload.
  Add(static_cast<std::int64_t>(bytes.size()));
  Mix(bytes);
}

void FingerprintBuilder::Add(std::int64_t value) {
  char bytes[8];
  // Lowest byte first by shifting, so the result does not depend on the machine's byte order: 258
  // gives 2, 1 and six zeros.
  for (int i = 0; i < 8; ++i) bytes[i] = static_cast<char>(value >> (8 * i));
  Mix(std::string_view(bytes, sizeof bytes));
}

std::string FingerprintBuilder::DirectoryFingerprint() const {
  return "dir:" + Hex(hash_);
}

namespace {

// The facts a fingerprint is made of: the size, the time and both ends.
struct ImageEnds {
  std::uint64_t size = 0;
  std::int64_t mtimeNs = 0;
  std::string head, tail;
};

bool ReadImageEnds(const std::string& path, ImageEnds& ends, CollectionFailure& failure) {
  failure = {};
  // O_NONBLOCK keeps the open from hanging on a FIFO with no writer, and O_NOCTTY keeps a terminal
  // from becoming the controlling one; the fstat below then turns both away.
  const int descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (descriptor < 0) {
    failure = {CollectionError::kCannotOpen, errno, ""};
    return false;
  }
  struct stat info {};
  const bool read = ::fstat(descriptor, &info) == 0 && S_ISREG(info.st_mode);
  ends.size = static_cast<std::uint64_t>(info.st_size);
  // The size is tested first, so the subtraction cannot wrap. At 64 KiB or less the tail stays
  // empty; at 100 KiB it starts at 36 KiB and overlaps the head.
  const bool whole = read && ReadAt(descriptor, 0, kEnd, ends.head) &&
                     (ends.size <= kEnd || ReadAt(descriptor, ends.size - kEnd, kEnd, ends.tail));
  // Saved before close, which may set errno itself.
  const int error = errno;
  ::close(descriptor);
  if (!whole) {
    failure = {CollectionError::kCannotOpen, read ? error : 0, read ? "" : "not a regular file"};
    return false;
  }
  ends.mtimeNs = std::int64_t{info.st_mtim.tv_sec} * 1000000000 + info.st_mtim.tv_nsec;
  return true;
}

// "file:SIZE:MTIME_NS:", what both kinds of hash follow.
std::string SizeAndTime(const ImageEnds& ends) {
  return "file:" + std::to_string(ends.size) + ":" + std::to_string(ends.mtimeNs) + ":";
}

// The hash that collections made before "xxh3-" was written hold: FNV-1a,
// a byte at a time (a tenth of a millisecond a disk, which a resume over
// tens of thousands of disks felt).
std::string ByteHash(const ImageEnds& ends) {
  FingerprintBuilder builder;
  builder.Add(ends.head);
  builder.Add(ends.tail);
  return Hex(builder.hash());
}

std::string WideHash(const ImageEnds& ends) {
  XXH3_state_t state;
  XXH3_64bits_reset(&state);
  // The two lengths go first, so that the same bytes split otherwise between head and tail hash
  // differently.
  const std::uint64_t sizes[2] = {ends.head.size(), ends.tail.size()};
  XXH3_64bits_update(&state, sizes, sizeof sizes);
  XXH3_64bits_update(&state, ends.head.data(), ends.head.size());
  XXH3_64bits_update(&state, ends.tail.data(), ends.tail.size());
  return "xxh3-" + Hex(XXH3_64bits_digest(&state));
}

}  // namespace

std::string FingerprintImageFile(const std::string& path, CollectionFailure& failure) {
  ImageEnds ends;
  if (!ReadImageEnds(path, ends, failure)) return "";
  return SizeAndTime(ends) + WideHash(ends);
}

bool SameDisk(std::string_view recorded, std::string_view fresh, const std::string& path) {
  if (recorded == fresh) return true;
  // A fingerprint recorded with the byte hash: the same size and time, then
  // the ends hashed that way.
  const std::size_t hashAt = fresh.rfind(':') + 1;
  // With no colon in `fresh`, npos + 1 wraps to 0, which `hashAt > 0` rejects. For a text starting
  // "file:1:2:xxh3-" it is 9, just past the last colon.
  const bool byteHash = recorded.starts_with("file:") &&
                        recorded.find("xxh3-") == std::string_view::npos &&
                        fresh.starts_with("file:") && hashAt > 0 &&
                        recorded.substr(0, hashAt) == fresh.substr(0, hashAt);
  if (!byteHash) return false;
  ImageEnds ends;
  CollectionFailure failure;
  // The prefixes matched, so `recorded` is at least hashAt long and substr cannot throw. The file
  // is read again because `fresh` holds the other kind of hash.
  return ReadImageEnds(path, ends, failure) && recorded.substr(hashAt) == ByteHash(ends);
}

std::string FingerprintDirectory(const std::string& path) {
  namespace fs = std::filesystem;
  FingerprintBuilder builder;
  std::error_code error;
  std::vector<std::string> entries;
  for (fs::recursive_directory_iterator it(path, error), end; !error && it != end;
       it.increment(error)) {
    struct stat facts {};
    const std::string name = it->path().string();
    if (::lstat(name.c_str(), &facts) != 0) continue;
    // The name is cut to what follows `path`, so a moved directory keeps its fingerprint. A name
    // cannot hold a NUL, so the fields cannot run together.
    entries.push_back(name.substr(path.size()) + '\0' + std::to_string(facts.st_size) + '\0' +
                      std::to_string(facts.st_mtim.tv_sec) + '.' +
                      std::to_string(facts.st_mtim.tv_nsec));
  }
  // The iterator gives entries in no fixed order, and the hash depends on the order.
  std::sort(entries.begin(), entries.end());
  for (const std::string& entry : entries) builder.Add(entry);
  return builder.DirectoryFingerprint();
}

CollectionFailure DescribeDiskFile(DiskRecord& disk) {
  struct stat facts {};
  CollectionFailure failure;
  if (::stat(disk.path.c_str(), &facts) == 0 && S_ISDIR(facts.st_mode)) {
    disk.form = "directory";
    disk.size = 0;
    disk.fingerprint = FingerprintDirectory(disk.path);
  } else {
    // A path that stat fails on also comes here, with zeroed facts, and opening it reports the
    // failure; form and size are set by then.
    disk.form = "image";
    disk.size = static_cast<std::uint64_t>(facts.st_size);
    disk.fingerprint = FingerprintImageFile(disk.path, failure);
    if (failure) return failure;
  }
  disk.mtimeNs = std::int64_t{facts.st_mtim.tv_sec} * 1'000'000'000 + facts.st_mtim.tv_nsec;
  return {};
}

}  // namespace mirnovet
