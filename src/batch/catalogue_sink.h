// Where a batch run's catalogue lines go: the catalogue file, or standard
// output. Lines come one archive at a time.
#pragma once

#include <string>

#include "catalogue/catalogue_line.h"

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
};

}  // namespace mirnovet
