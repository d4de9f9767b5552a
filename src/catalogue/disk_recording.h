// The interactive run's disk recorded in the collection (--db), archive by
// archive, as a batch run records it: each archive's catalogue write noted
// in the collection before it is made and its rows committed once it is
// made. A disk recorded whole and unchanged is passed by; one begun and
// never ended (a run killed on it) is resumed: the archives recorded are
// read but not written again, and the one whose write was noted is looked
// for in the catalogue first.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/archive_member_rows.h"
#include "catalogue/catalogue_line.h"
#include "collection/archive_ledger.h"
#include "platform/archives/archive_formats.h"
#include "platform/drives/drives.h"
#include "screen/app.h"

namespace mirnovet {

// What the collection makes of a disk as its run begins.
enum class RecordingStart : std::uint8_t {
  kNew,       // not recorded, recorded with problems, or --again: read anew
  kChanged,   // recorded, but it changed since: read anew, its rows replaced
  kResumed,   // begun and never ended: read on after the archives recorded
  kPassedBy,  // recorded whole and unchanged: not read
};

// Whether an archive's lines go into the catalogue.
enum class LinesWrite : std::uint8_t {
  kWrite,           // noted in the collection: to be written now
  kWrittenAlready,  // there already (or none): not written again
};

class DiskRecording {
 public:
  // `cataloguePath`: the catalogue's host path, for the length a write
  // starts at and for a noted write looked for again.
  DiskRecording(ArchiveLedger& ledger, const Drives& drives, ArchiveFormats formats,
                std::string cataloguePath, RecordedDisks recorded)
      : ledger_(ledger),
        drives_(drives),
        formats_(formats),
        catalogue_(std::move(cataloguePath)),
        recorded_(recorded) {}

  // Volume `volume` (from 1) of `volumes` of the disk at host path
  // `diskPath` begins: what the collection makes of it in `start`. A disk
  // passed by is left in the collection as it was.
  CollectionFailure Begin(const std::string& diskPath, int volume, int volumes,
                          RecordingStart& start);
  // How many of the disk's archives a resumed disk had recorded.
  std::int64_t ArchivesRecorded() const { return progress_.archivesDone; }

  void OnVolume(std::string_view label) { label_ = CollectionLabel(label); }
  void OnArchive(std::string_view archivePath);
  // Whether the archive begun was recorded by the run that was killed: its
  // lines are in the catalogue and its rows in the collection.
  bool RecordedBefore() const { return archiveNumber_ <= progress_.archivesDone; }
  void OnRecord(const CatalogRecord& record);
  // A member of the archive could not be checked or opened (`reason` in
  // words): the disk is recorded as read with problems.
  void OnMemberProblem(const std::string& reason);
  // The test's verdict on the archive's line `line` (from 0).
  void OnMemberVerdict(std::size_t line, std::string verdict);
  // The nested member on line `line` lies in the member on `parentLine`.
  void OnNestedMember(std::size_t line, std::size_t parentLine);

  // Before the archive's lines are written: whether they are to be
  // written (the write then noted and committed).
  CollectionFailure BeforeWrite(LinesWrite& write);
  // The archive's lines as OnRecord formed them, without CR LF.
  const std::vector<std::string>& Lines() const { return lines_; }
  // After the lines were written (or found there); `problem`: what the
  // walk found wrong with the archive ("" for nothing).
  CollectionFailure AfterWrite(const std::string& problem);
  CollectionFailure Finish();

 private:
  ArchiveLedger& ledger_;
  const Drives& drives_;
  ArchiveFormats formats_;
  std::string catalogue_;
  RecordedDisks recorded_;
  DiskProgress progress_;
  // Of a write the killed run noted and made for a group of archives, the
  // bytes still to be matched by the archives after those recorded, and
  // where they stand in the catalogue; nullopt once none are awaited.
  std::optional<std::string> notedRest_;
  std::int64_t notedRestAt_ = 0;
  // The note left in place by the commit of an archive matched so.
  std::optional<PendingWrite> keptNote_;
  std::int64_t archiveNumber_ = 0;  // of the disk, from 1
  std::string label_;
  std::string archivePath_;
  std::vector<std::string> lines_;
  std::vector<std::string> names_;
  std::vector<std::optional<std::string>> verdicts_;
  std::vector<std::optional<std::size_t>> parents_;  // ArchiveRows::parents
  std::string problems_;
};

}  // namespace mirnovet
