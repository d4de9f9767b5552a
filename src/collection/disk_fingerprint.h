// A disk's fingerprint: a short text that changes when the disk does, so
// that a run resuming from the collection skips a disk recorded whole only
// while it is the same.
//
// An image file's is "file:SIZE:MTIME_NS:xxh3-HASH", HASH a 64-bit XXH3 of
// its first and last 64 KiB: cheap on a CD (two reads), and a change that
// keeps the size, the time and both ends is one that only a deliberate hand
// makes. Collections made earlier hold a 64-bit FNV-1a there, without
// "xxh3-"; SameDisk still knows them. A directory's is "dir:HASH" over the
// names, sizes and times of everything below it, so a new, gone or touched
// archive changes it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "collection/collection_error.h"
#include "collection/collection_records.h"

namespace mirnovet {

class FingerprintBuilder {
 public:
  // Adds `bytes` and a separator, so that "ab","c" differs from "a","bc".
  void Add(std::string_view bytes);
  void Add(std::int64_t value);
  std::uint64_t hash() const { return hash_; }
  // "dir:" and the hash in 16 hexadecimal digits.
  std::string DirectoryFingerprint() const;

 private:
  void Mix(std::string_view bytes);

  std::uint64_t hash_ = 0xcbf29ce484222325ULL;
};

// The fingerprint of the image file at `path` (links followed: a disk given
// as a link is the file it names).
std::string FingerprintImageFile(const std::string& path, CollectionFailure& failure);

// Whether the disk whose fingerprint was `recorded` is the one at `path`
// whose fingerprint is now `fresh`: equal texts, or a recorded image
// fingerprint of the earlier kind that the file's ends still give.
bool SameDisk(std::string_view recorded, std::string_view fresh, const std::string& path);

// The fingerprint of the directory at `path`: every name below it, with
// its size and time, in the order of the names.
std::string FingerprintDirectory(const std::string& path);

// Fills in the own fields of the disk at `disk.path` (a directory or an
// image file): its form, size, time and fingerprint, as every run that
// records a disk takes them, so that runs of either kind know each
// other's disks.
CollectionFailure DescribeDiskFile(DiskRecord& disk);

}  // namespace mirnovet
