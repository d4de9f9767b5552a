// One directory of the disk in a drive, catalogued as a cataloguing run
// with that directory as its archive path catalogues it: dir's listing of
// *.ARC and each archive's "pkarc v" listing, made in memory, read by the
// same parsers into the same lines. Nothing is written but the lines.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "batch/catalogue_sink.h"
#include "platform/archives/archive_formats.h"
#include "platform/drives/drives.h"

namespace mirnovet {

// Something that could not be read: an archive (its DOS path) or the
// directory itself ("" for `archive`).
struct ReadProblem {
  std::string archive;
  std::string reason;
};

struct DirectoryOutcome {
  std::size_t archives = 0;  // archive lines of dir's listing
  std::size_t lines = 0;     // catalogue lines given to the sink
  std::size_t unread = 0;    // archives that gave no listing
  std::vector<ReadProblem> problems;
  // Its subdirectories' DOS paths in dir's order, when asked for.
  std::vector<std::string> subdirectories;
  // The catalogue failed: the run cannot go on (the sink says why).
  bool catalogueFailed = false;
};

class DirectoryCatalogue {
 public:
  // `formats` chooses the archives, as --formats does for a run.
  DirectoryCatalogue(const Drives& drives, CatalogueSink& sink, ArchiveFormats formats = {})
      : drives_(drives), sink_(sink), formats_(formats) {}

  // Catalogues the archives of `dosDirectory` ("A:" or "A:\UTILS"), each
  // archive's lines handed to the sink and ended there.
  DirectoryOutcome Catalogue(const std::string& dosDirectory, bool withSubdirectories);

 private:
  void CatalogueArchive(const std::string& dosDirectory, std::string_view line,
                        const std::string& volumeLabel, DirectoryOutcome& outcome);
  void FindSubdirectories(const std::string& dosDirectory, DirectoryOutcome& outcome);

  const Drives& drives_;
  CatalogueSink& sink_;
  ArchiveFormats formats_;
  // Kept from one archive to the next, so that their room is kept too.
  std::string listing_;
  std::string archivePath_;
};

}  // namespace mirnovet
