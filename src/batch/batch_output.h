// The two places a batch run's lines go: the catalogue file, under its
// rules (appended whole under its lock, never through a link, a file
// swapped during the run not written), or standard output.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "batch/catalogue_sink.h"
#include "catalogue/catalogue_file.h"

namespace mirnovet {

// Whole archives are gathered up to this many bytes, or to the end of a
// disk, and then written with one write: a stack of small disks costs a
// write a disk, a disk of many archives a write every so many.
inline constexpr std::size_t kBatchWriteGroup = std::size_t{64} << 10;

class CatalogueFileSink : public CatalogueSink {
 public:
  CatalogueFileSink(std::string hostPath, InterruptedWrite interruptedWrite);
  // Mends the file's end and makes it when it is missing; false, with the
  // reason in `error`, when it cannot be written at all.
  bool Start(std::string& error);

  void AppendRecord(const CatalogRecord& record) override;
  bool EndArchive() override;
  bool EndDisk() override;
  const std::string& Failure() const override { return failure_; }
  Landed landed() const override { return count_.landed(); }
  const std::string& StoppedAt() const override { return stoppedAt_; }

 private:
  bool Flush();

  LandedCount count_;
  std::string stoppedAt_;
  std::string path_;
  CatalogueFile file_;
  std::optional<CatalogueFile::Identity> identity_;
  std::size_t gathered_ = 0;  // bytes of lines since the file was opened
  std::string failure_;
};

// Every write is checked: a full disk, the file size limit (SIGXFSZ is
// ignored from construction on, so that it comes back as EFBIG), a closed
// pipe. A write that went out in part to a regular file that nothing was
// written after is cut back, so that the file ends in whole lines.
class StandardOutputSink : public CatalogueSink {
 public:
  explicit StandardOutputSink(int descriptor = 1);
  void AppendRecord(const CatalogRecord& record) override;
  bool EndArchive() override;
  bool EndDisk() override { return Flush(); }
  const std::string& Failure() const override { return failure_; }
  Landed landed() const override { return count_.landed(); }
  const std::string& StoppedAt() const override { return stoppedAt_; }

 private:
  bool Flush();

  LandedCount count_;
  std::string stoppedAt_;
  int descriptor_;
  std::string pending_;
  std::string failure_;
};

}  // namespace mirnovet
