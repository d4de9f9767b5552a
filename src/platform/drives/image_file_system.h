// A disk image as a drive's file system: read-only, with the image's own
// DOS names, stamps, label and free space. Paths are "/" for the root and
// "/GAMES/CHESS.ARC" below it, compared with the 8.3 names as DOS compared
// them, whatever their case.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>

#include "platform/files/file_system.h"
#include "platform/images/disk_image.h"

namespace mirnovet {

class ImageFileSystem : public FileSystem {
 public:
  explicit ImageFileSystem(std::unique_ptr<DiskImage> image);
  ~ImageFileSystem() override;

  // Hidden and system files are left out, as DOS's dir left them out; they
  // are still found by name.
  int ListDirectory(const std::string& path, std::vector<DirectoryItem>& items) override;
  int LookUp(const std::string& path, EntryInfo& info, Links links) override;
  std::unique_ptr<ReadHandle> OpenForReading(const std::string& path, int& error) override;
  // Every create, write, cut and delete fails with kWriteProtectError; a
  // delete of what is not there fails with ENOENT, as it changes nothing
  // either.
  std::unique_ptr<WriteHandle> OpenForWriting(const std::string& path, Creation creation,
                                              Placement placement, int& error,
                                              std::uint32_t mode = 0666) override;
  int Remove(const std::string& path) override;
  bool CanEnter(const std::string& path) override;
  std::optional<std::uint64_t> BytesFree(const std::string& path) override;
  std::optional<std::string> VolumeLabel(const std::string& path) override;
  bool WriteProtected() const override { return true; }
  bool ListsDosNames() const override { return true; }
  std::string ListingDamage(const std::string& path) override;

  const DiskImage& image() const { return *image_; }

 private:
  // A directory's entries by their upper-case 8.3 names, built once.
  struct Index {
    const ImageListing* listing = nullptr;
    std::unordered_map<std::string, const ImageEntry*> byName;
  };
  const Index& IndexOf(const ImageEntry& directory);
  // The entry `path` names; nullptr with ENOENT, or ENOTDIR when a
  // component before the last is a file.
  const ImageEntry* Find(const std::string& path, int& error);
  EntryInfo InfoOf(const ImageEntry& entry) const;

  std::unique_ptr<DiskImage> image_;
  ImageEntry root_;
  std::uint64_t device_ = 0;
  std::unordered_map<std::uint64_t, Index> indexes_;
};

}  // namespace mirnovet
