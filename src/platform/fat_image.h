// A FAT12/16/32 volume of a disk image, read through the file system library:
// it walks the directories and the cluster chains; the 8.3 names,
// attributes and stamps come from the directory entries themselves, which
// the library gives only in its own form (long names, times in time_t,
// non-ASCII letters replaced).
#pragma once

#include <memory>

#include "platform/disk_image.h"
#include "platform/fat_layout.h"
#include "platform/tsk_image.h"

namespace mirnovet {

class FatImage : public DiskImage {
 public:
  // The FAT volume at `volumeOffset` of `source`, or nullptr when there is
  // none the library and the boot sector agree on.
  static std::unique_ptr<FatImage> Open(std::unique_ptr<ArcSource>& source,
                                        std::unique_ptr<TskImage>& tsk, std::uint64_t volumeOffset);
  ~FatImage() override;

  DiskImageKind Kind() const override { return kind_; }
  std::optional<std::string> Label() const override { return label_; }
  std::uint64_t BytesFree() override;
  ImageEntry Root() const override;
  std::unique_ptr<ArcSource> OpenFile(const ImageEntry& file) override;

 protected:
  ImageListing ReadListing(const ImageEntry& directory) override;

 private:
  FatImage(std::unique_ptr<ArcSource> source, std::unique_ptr<TskImage> tsk, TskFileSystem fs,
           const FatGeometry& geometry, std::uint64_t volumeOffset);
  // The stored entry that the library's `address` stands for, read through
  // a one-block cache (a directory's entries lie side by side).
  std::optional<FatDirEntry> StoredEntry(std::uint64_t address);

  std::unique_ptr<ArcSource> source_;
  std::unique_ptr<TskImage> tsk_;
  TskFileSystem fs_;
  FatGeometry geometry_;
  std::uint64_t volumeOffset_ = 0;
  DiskImageKind kind_ = DiskImageKind::kFat12;
  std::optional<std::string> label_;
  std::optional<std::uint64_t> bytesFree_;
  std::vector<std::uint8_t> block_;
  std::uint64_t blockOffset_ = ~std::uint64_t{0};
};

}  // namespace mirnovet
