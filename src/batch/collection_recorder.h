// A batch run's walk of a disk recorded in the collection (--db), archive
// by archive, so that a run killed anywhere and started again writes every
// archive's lines into the catalogue exactly once:
//   1. before an archive's lines are written, the write is noted in the
//      collection (the catalogue's length then, the lines' length and hash)
//      and committed;
//   2. the lines are written to the catalogue, alone in one write;
//   3. the archive's rows (archive, members, lines) are committed, and the
//      note cleared in the same transaction: the transaction of the next
//      archive's note (or of the disk's end), so that an archive costs one
//      commit.
// A disk is whole only at its end. A run that finds a disk begun and never
// ended resumes it: the walk is made again, the archives recorded are
// passed by, and the next one, if it was noted, is looked for in the
// catalogue after the noted length: there whole (written, its rows lost)
// it is recorded without a second write; absent or cut short (the cut
// mended when the catalogue was opened) it is written again.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "batch/catalogue_sink.h"
#include "catalogue/disk_walk.h"
#include "collection/archive_ledger.h"
#include "collection/collection_sink.h"
#include "platform/archives/archive_formats.h"
#include "platform/drives/disk_changer.h"

namespace mirnovet {

// Whether a disk recorded whole and unchanged is read again all the same.
enum class Again : std::uint8_t { kSkipRecorded, kReadEveryDisk };

// What becomes of a disk put in.
enum class DiskPlan : std::uint8_t {
  kSkip,     // recorded whole with the same fingerprint
  kRead,     // new, or read again anew
  kChanged,  // recorded, but it changed since: read anew, its rows replaced
  kResume,   // begun and never ended: read on after its last archive
};

// The disk's fingerprint and what the collection knows of it.
struct DiskAtStart {
  DiskRecord record;
  DiskPlan plan = DiskPlan::kRead;
};

// Fills in the disk's own fields (its form, size, stamp, fingerprint) and
// the plan for it; without a collection every disk is read.
// `volumes`: how many the disk's path holds.
CollectionFailure PlanDisk(Collection* collection, const DiskReference& disk, std::size_t volumes,
                           Again again, DiskAtStart& start);

// How many volumes the disk at `path` holds when every one of them is
// recorded whole in the collection with the fingerprint the path has now: a
// disk that a resumed run passes by without opening it. 0 for any other.
std::size_t UnchangedWholeVolumes(RecordedVolumes& recorded, const std::string& path);

// Where --json's lines go: gathered, and written to `descriptor` a large
// piece at a time and at each disk's end.
class JsonLinesOutput {
 public:
  explicit JsonLinesOutput(int descriptor) : descriptor_(descriptor) {}
  bool Write(std::string_view bytes);
  bool Flush();

 private:
  int descriptor_;
  std::string pending_;
};

class CollectionRecorder final : public WalkFindings, public CatalogueSink {
 public:
  // `catalogue`: the catalogue's host path, "" when the lines go to
  // standard output (where nothing can be looked for again). `inner` is
  // where the lines go; the findings set with Walk are where the walk's
  // findings go on to.
  CollectionRecorder(ArchiveLedger& ledger, CatalogueSink& inner, std::string catalogue,
                     const Drives& drives, ArchiveFormats formats);
  // --json: each disk's members go to `json` at the disk's end, in place
  // of the catalogue's lines; nothing is recorded.
  CollectionRecorder(CollectionSink& json, CatalogueSink& inner, const Drives& drives,
                     ArchiveFormats formats);

  CollectionFailure BeginDisk(const DiskAtStart& start);
  void ForwardTo(WalkFindings& findings) { findings_ = &findings; }
  // The disk's walk reached its end: it is recorded as finished.
  CollectionFailure FinishDisk();
  const CollectionFailure& collectionFailure() const { return failure_; }

  // WalkFindings
  WalkOn OnDirectoryTrouble(const std::string& dosDirectory, const WalkProblem& problem) override;
  void OnVolume(std::string_view label) override;
  WalkOn OnArchive(const ArchiveLine& archive, std::string_view archivePath) override;
  void OnRecord(const CatalogRecord& record) override;
  // A member's problem leaves the disk to be read again; a verdict goes
  // into the member's row.
  void OnMemberProblem(std::string_view archivePath, const MemberProblem& problem) override;
  void OnMemberVerdict(std::string_view archivePath, const MemberVerdict& verdict) override;
  // A nested member's row names its parent's.
  void OnNestedMember(std::string_view archivePath, const NestedPlace& place) override;
  WalkOn OnArchiveEnd(std::string_view archivePath, const WalkProblem& problem) override;
  WalkOn OnDirectoryEnd(const std::string& dosDirectory, DirectoryEnd end,
                        std::size_t archives) override;

  // CatalogueSink
  void AppendRecord(const CatalogRecord& record) override;
  bool EndArchive() override;
  bool EndDisk() override { return inner_.EndDisk(); }
  const std::string& Failure() const override;

 private:
  struct HeldRecord {
    std::string fields[8];
  };

  bool Skipping() const { return archiveNumber_ <= progress_.archivesDone; }
  bool AlreadyWritten(std::string_view bytes) const;
  bool Fail(const CollectionFailure& failure);
  void Problem(std::string where, const WalkProblem& problem);

  CollectionFailure WriteJson();

  ArchiveLedger* ledger_ = nullptr;
  CollectionSink* json_ = nullptr;
  DiskRecord disk_;
  std::vector<ArchiveRows> diskRows_;  // --json: the disk's, till its end
  // The archives written (or found written) since the last commit.
  std::vector<ArchiveRows> written_;
  CatalogueSink& inner_;
  std::string catalogue_;
  const Drives& drives_;
  ArchiveFormats formats_;
  WalkFindings* findings_ = nullptr;

  DiskProgress progress_;
  std::int64_t archiveNumber_ = 0;  // of the disk, from 1
  std::string archivePath_;
  std::string label_;
  std::string problems_;
  bool archiveTrouble_ = false;
  std::vector<HeldRecord> held_;
  // The archive's verdicts by line, where --test gave them.
  std::vector<std::optional<std::string>> verdicts_;
  // The archive's nested members' parents by line (ArchiveRows::parents).
  std::vector<std::optional<std::size_t>> parents_;
  CollectionFailure failure_;
  std::string failureText_;
};

}  // namespace mirnovet
