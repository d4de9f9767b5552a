// Where a batch run's catalogue lines go: the catalogue file, or standard
// output. Lines come one archive at a time.
#pragma once

#include <cstddef>
#include <string>

#include "catalogue/listing_parser.h"

namespace mirnovet {

class CatalogueSink {
 public:
  virtual ~CatalogueSink() = default;
  // One catalogue line of the archive being catalogued.
  virtual void AppendRecord(const CatalogRecord& record) = 0;
  // The archive's lines are all there. False when the catalogue could not
  // take what it was given (Failure says why): the run cannot go on.
  virtual bool EndArchive() = 0;
  // The disk's archives are all there: what is held goes out now.
  virtual bool EndDisk() = 0;
  virtual const std::string& Failure() const = 0;

  // What reached the catalogue whole: archives (those without lines too)
  // and lines.
  struct Landed {
    std::size_t archives = 0;
    std::size_t lines = 0;
  };
  virtual Landed landed() const = 0;
  // After a failure: the archive (as its lines name it) that the failed
  // write began with; "" when it held no lines.
  virtual const std::string& StoppedAt() const = 0;
};

// Counts an archive's lines as they are gathered and as they land, for a
// sink that writes gathered archives together.
class LandedCount {
 public:
  void Line(const CatalogRecord& record) {
    if (gatheredLines_ == 0) firstGathered_ = record.archiveName;
    ++gatheredLines_;
  }
  void ArchiveEnd() { ++gatheredArchives_; }
  // All that was gathered has landed (a long archive's part: its lines,
  // the archive itself with its last part).
  void AllLanded() {
    landed_.archives += gatheredArchives_;
    landed_.lines += gatheredLines_;
    gatheredArchives_ = gatheredLines_ = 0;
  }
  CatalogueSink::Landed landed() const { return landed_; }
  const std::string& firstGathered() const { return firstGathered_; }

 private:
  CatalogueSink::Landed landed_;
  std::size_t gatheredArchives_ = 0;
  std::size_t gatheredLines_ = 0;
  std::string firstGathered_;
};

}  // namespace mirnovet
