// An ISO 9660 CD-ROM image, read from its own structures: the primary
// directories with their 8.3 names, files as the contiguous extents they are.
#pragma once

#include <memory>

#include "platform/images/disk_image.h"
#include "platform/iso9660/iso9660_layout.h"

namespace mirnovet {

class Iso9660Image : public DiskImage {
 public:
  // The image in `source`, or nullptr (with `source` left alone) when it
  // holds no primary volume descriptor.
  static std::unique_ptr<Iso9660Image> Open(std::unique_ptr<ByteSource>& source);

  DiskImageKind Kind() const override { return DiskImageKind::kIso9660; }
  std::optional<std::string> Label() const override { return volume_.label; }
  std::uint64_t BytesFree() override { return 0; }
  ImageEntry Root() const override;
  std::unique_ptr<ByteSource> OpenFile(const ImageEntry& file) override;

 protected:
  ImageListing ReadListing(const ImageEntry& directory) override;

 private:
  Iso9660Image(std::unique_ptr<ByteSource> source, const IsoVolume& volume)
      : source_(std::move(source)), volume_(volume) {}

  std::unique_ptr<ByteSource> source_;
  IsoVolume volume_;
};

}  // namespace mirnovet
