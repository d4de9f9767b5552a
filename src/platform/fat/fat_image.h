// A FAT12/16/32 volume of a disk image, read by hand as DOS read it: the
// boot sector's geometry, directories along their cluster chains, each
// entry from its own 32 bytes (the 8.3 name as stored, long-name pieces
// passed over, entries kept that look implausible, a size past the volume
// or a bad first cluster, which DOS listed and then failed to read), and
// files along their chains, so that a damaged chain gives what lies
// before the damage.
#pragma once

#include <memory>
#include <unordered_map>

#include "platform/fat/directory_sectors.h"
#include "platform/fat/fat_layout.h"
#include "platform/images/disk_image.h"
#include "platform/images/sector_window.h"

namespace mirnovet {

class FatImage : public DiskImage {
 public:
  // The FAT volume at `volumeOffset` of `source` (then moved inside), or
  // nullptr (and `source` left alone) when its boot sector describes none
  // that can be read.
  static std::unique_ptr<FatImage> Open(std::unique_ptr<ByteSource>& source,
                                        std::uint64_t volumeOffset);
  ~FatImage() override;

  DiskImageKind Kind() const override { return kind_; }
  std::optional<std::string> Label() const override { return label_; }
  std::uint64_t BytesFree() override;
  ImageEntry Root() const override;
  std::unique_ptr<ByteSource> OpenFile(const ImageEntry& file) override;

 protected:
  ImageListing ReadListing(const ImageEntry& directory) override;

 private:
  FatImage(std::unique_ptr<ByteSource> source, const FatGeometry& geometry,
           std::uint64_t volumeOffset);
  // The sectors of `directory`, in order; nullopt when its chain starts at
  // no cluster of the volume.
  std::optional<DirectorySectors> SectorsOf(const ImageEntry& directory);

  std::unique_ptr<ByteSource> source_;
  FatGeometry geometry_;
  std::uint64_t volumeOffset_ = 0;
  DiskImageKind kind_ = DiskImageKind::kFat12;
  std::optional<std::string> label_;
  std::optional<std::uint64_t> bytesFree_;
  // The directory listed from each first cluster: a second directory
  // whose chain starts there (one that leads back to itself or to a
  // directory above it) is not listed again, so no walk goes round it.
  std::unordered_map<std::uint32_t, std::uint64_t> listedFrom_;
  // The FAT's entries are read through a window of it, as chains are
  // followed cluster by cluster.
  SectorWindow fatWindow_;
};

}  // namespace mirnovet
