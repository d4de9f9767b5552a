// The walk's listings made in memory: dir and the ARC lister write into a
// buffer, the lister a chunk at a time, and the walk reads them there as
// it reads the run's temporary files. Nothing is written to any disk.
#pragma once

#include <string>
#include <string_view>

#include "catalogue/disk_walk.h"
#include "platform/archives/archive_formats.h"
#include "platform/drives/drives.h"

namespace mirnovet {

class MemoryListings final : public ListingMaker {
 public:
  // `formats` chooses the archives, as --formats does for a run.
  MemoryListings(const Drives& drives, ArchiveFormats formats)
      : drives_(drives), formats_(formats) {}

  WalkOn ListArchives(const std::string& dosDirectory, DirectoryLines& lines) override;
  WalkOn ListEntries(const std::string& dosDirectory, ListingLines& lines) override;
  WalkOn ListMembers(const ArchiveLine& archive, std::string_view archivePath, MemberListing& lines,
                     ListingResult& listed) override;

 private:
  const Drives& drives_;
  ArchiveFormats formats_;
  // Kept from one listing to the next, so that their room is kept too; an
  // archive is listed while its directory's listing is being read.
  std::string directoryListing_;
  std::string memberListing_;
};

}  // namespace mirnovet
