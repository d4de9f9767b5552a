// A FAT12/16/32 volume of a disk image, read through the file system library:
// it checks the volume and follows the cluster chains of directories; files
// follow their chains here, so that a damaged chain gives what lies before
// the damage. The entries are read from the directories' sectors themselves, as
// DOS read them: the library gives names only in its own form (long names,
// letters beyond ASCII replaced, times in time_t) and leaves out entries it
// finds implausible (a size past the volume, a bad first cluster), which
// DOS listed and then failed to read.
#pragma once

#include <memory>

#include "platform/fat/fat_layout.h"
#include "platform/fat/tsk_image.h"
#include "platform/images/disk_image.h"
#include "platform/images/sector_window.h"

namespace mirnovet {

class FatImage : public DiskImage {
 public:
  // The FAT volume at `volumeOffset` of `source`, or nullptr when there is
  // none the library and the boot sector agree on.
  static std::unique_ptr<FatImage> Open(std::unique_ptr<ByteSource>& source,
                                        std::unique_ptr<TskImage>& tsk, std::uint64_t volumeOffset);
  ~FatImage() override;

  DiskImageKind Kind() const override { return kind_; }
  std::optional<std::string> Label() const override { return label_; }
  std::uint64_t BytesFree() override;
  ImageEntry Root() const override;
  std::unique_ptr<ByteSource> OpenFile(const ImageEntry& file) override;

 protected:
  ImageListing ReadListing(const ImageEntry& directory) override;

 private:
  FatImage(std::unique_ptr<ByteSource> source, std::unique_ptr<TskImage> tsk, TskFileSystem fs,
           const FatGeometry& geometry, std::uint64_t volumeOffset);
  // The sectors of the directory `node`, in order, as the library follows
  // its cluster chain (stopping where it loops or breaks; `whole` is false
  // when it broke off); nullopt when the library cannot open the directory.
  std::optional<std::vector<std::uint64_t>> DirectorySectors(std::uint64_t node, bool& whole);

  std::unique_ptr<ByteSource> source_;
  std::unique_ptr<TskImage> tsk_;
  TskFileSystem fs_;
  FatGeometry geometry_;
  std::uint64_t volumeOffset_ = 0;
  DiskImageKind kind_ = DiskImageKind::kFat12;
  std::optional<std::string> label_;
  std::optional<std::uint64_t> bytesFree_;
  // The FAT's entries are read through a window of it, as chains are
  // followed cluster by cluster.
  SectorWindow fatWindow_;
};

}  // namespace mirnovet
