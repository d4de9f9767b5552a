// The file system library's view of an image: its image handle reading
// through an ByteSource (so the library never opens the file itself, and
// images in memory work as well), and the FAT volumes it finds there.
#pragma once

#include <tsk/libtsk.h>

#include <cstdint>
#include <vector>

#include "platform/base/byte_source.h"

namespace mirnovet {

// Owns the library's image handle; `source` must outlive it. The handle
// (and with it the library, which pulls in some fifty others) is made only
// when first asked for: an image that turns out to be a CD never loads it.
class TskImage {
 public:
  explicit TskImage(ByteSource& source) : source_(&source) {}
  ~TskImage();
  TskImage(const TskImage&) = delete;
  TskImage& operator=(const TskImage&) = delete;

  // nullptr when the library refused the image (an empty one) or cannot
  // be loaded.
  TSK_IMG_INFO* get() const;

  // The byte offsets of the allocated partitions of an MBR partition
  // table in DOS's order: the primary ones in table order, then the logical
  // ones; empty when the image has no such table.
  std::vector<std::uint64_t> MbrPartitionOffsets() const;

 private:
  ByteSource* source_;
  mutable TSK_IMG_INFO* info_ = nullptr;
  mutable bool opened_ = false;
};

// Owns an open file system of the library.
class TskFileSystem {
 public:
  TskFileSystem() = default;
  explicit TskFileSystem(TSK_FS_INFO* fs) : fs_(fs) {}
  ~TskFileSystem() {
    if (fs_ != nullptr) tsk_fs_close(fs_);
  }
  TskFileSystem(TskFileSystem&& other) noexcept : fs_(other.fs_) { other.fs_ = nullptr; }
  TskFileSystem& operator=(TskFileSystem&&) = delete;

  TSK_FS_INFO* get() const { return fs_; }

 private:
  TSK_FS_INFO* fs_ = nullptr;
};

// The FAT12, FAT16 or FAT32 file system at `offset`, or one holding
// nullptr (none there, or exFAT, which DOS never read).
TskFileSystem OpenTskFat(const TskImage& image, std::uint64_t offset);

}  // namespace mirnovet
