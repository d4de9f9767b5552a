// The two places a batch run's lines go: the catalogue file, under its
// rules (appended whole under its lock, never through a link, a file
// swapped during the run not written), or standard output. Lines are
// gathered before the catalogue is opened, so that its lock is held only
// for the write of lines already there, never while an archive is read.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "batch/catalogue_sink.h"
#include "batch/line_spill.h"
#include "catalogue/catalogue_file.h"

namespace mirnovet {

// Whole archives are gathered up to this many bytes, or to the end of a
// disk, and then written with one write: a stack of small disks costs a
// write a disk, a disk of many archives a write every so many.
inline constexpr std::size_t kBatchWriteGroup = std::size_t{64} << 10;
// Lines gathered beyond this many bytes wait in a spill (LineSpill): an
// archive of any length costs no more memory than this.
inline constexpr std::size_t kBatchMemoryLines = std::size_t{256} << 10;

class CatalogueFileSink : public CatalogueSink {
 public:
  // The lock is waited for while another program holds it; `lockWait` is
  // told each time a wait begins.
  CatalogueFileSink(std::string hostPath, InterruptedWrite interruptedWrite,
                    LockWaitNotice lockWait = {});
  // Mends the file's end and makes it when it is missing; false, with the
  // reason in `error`, when it cannot be written at all.
  bool Start(std::string& error);

  void AppendRecord(const CatalogRecord& record) override;
  bool EndArchive() override;
  bool EndDisk() override;
  const std::string& Failure() const override { return failure_; }

 private:
  bool Flush();
  // The catalogue, made anew for each write: one dropped takes back the
  // parts of its write already in the file.
  CatalogueFile& NewFile();
  // Hands what is gathered to `file`, open, to be written by its Close.
  bool Pour(CatalogueFile& file);
  // Opens the catalogue anew and pours into it; false, with the reason in
  // failure_, when it cannot be.
  bool OpenAndPour();

  // Where the lines of the archive being read go: aside, until the
  // catalogue takes them in one go, or (no room aside) into the open
  // catalogue.
  enum class Gathering : std::uint8_t { kAside, kInCatalogue };

  std::string path_;
  InterruptedWrite interruptedWrite_;
  LockWaitNotice lockWait_;
  std::optional<CatalogueFile> file_;
  std::optional<CatalogueFile::Identity> identity_;
  std::string gathered_;  // whole lines, after those in the spill
  LineSpill spill_;
  Gathering gathering_ = Gathering::kAside;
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

 private:
  bool Flush();

  int descriptor_;
  std::string pending_;
  std::string failure_;
};

}  // namespace mirnovet
