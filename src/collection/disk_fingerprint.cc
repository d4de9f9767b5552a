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

namespace mirnovet {

namespace {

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
    hash_ ^= static_cast<unsigned char>(c);
    hash_ *= 0x100000001b3ULL;
  }
}

void FingerprintBuilder::Add(std::string_view bytes) {
  Add(static_cast<std::int64_t>(bytes.size()));
  Mix(bytes);
}

void FingerprintBuilder::Add(std::int64_t value) {
  char bytes[8];
  for (int i = 0; i < 8; ++i) bytes[i] = static_cast<char>(value >> (8 * i));
  Mix(std::string_view(bytes, sizeof bytes));
}

std::string FingerprintBuilder::DirectoryFingerprint() const {
  return "dir:" + Hex(hash_);
}

std::string FingerprintImageFile(const std::string& path, CollectionFailure& failure) {
  failure = {};
  const int descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (descriptor < 0) {
    failure = {CollectionError::kCannotOpen, errno, ""};
    return "";
  }
  struct stat info {};
  std::string head, tail;
  const bool read = ::fstat(descriptor, &info) == 0 && S_ISREG(info.st_mode);
  const auto size = static_cast<std::uint64_t>(info.st_size);
  const bool whole = read && ReadAt(descriptor, 0, kEnd, head) &&
                     (size <= kEnd || ReadAt(descriptor, size - kEnd, kEnd, tail));
  const int error = errno;
  ::close(descriptor);
  if (!whole) {
    failure = {CollectionError::kCannotOpen, read ? error : 0, read ? "" : "not a regular file"};
    return "";
  }
  FingerprintBuilder builder;
  builder.Add(head);
  builder.Add(tail);
  const std::int64_t mtime = std::int64_t{info.st_mtim.tv_sec} * 1000000000 + info.st_mtim.tv_nsec;
  return "file:" + std::to_string(size) + ":" + std::to_string(mtime) + ":" + Hex(builder.hash());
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
    entries.push_back(name.substr(path.size()) + '\0' + std::to_string(facts.st_size) + '\0' +
                      std::to_string(facts.st_mtim.tv_sec) + '.' +
                      std::to_string(facts.st_mtim.tv_nsec));
  }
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
    disk.form = "image";
    disk.size = static_cast<std::uint64_t>(facts.st_size);
    disk.fingerprint = FingerprintImageFile(disk.path, failure);
    if (failure) return failure;
  }
  disk.mtimeNs = std::int64_t{facts.st_mtim.tv_sec} * 1'000'000'000 + facts.st_mtim.tv_nsec;
  return {};
}

}  // namespace mirnovet
