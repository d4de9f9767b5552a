// A batch run's walk of a disk recorded in the collection (--db), a group
// of archives at a time, so that a run killed anywhere and started again
// writes every archive's lines into the catalogue exactly once:
//   1. archives are gathered into a group, their lines held, until the
//      group holds kRecordGroupBytes of lines or kRecordGroupArchives
//      archives, has been gathered for kRecordGroupTime, or the disk ends;
//   2. before the group's lines are written, the write is noted in the
//      collection (the catalogue's length then, the lines' length and hash)
//      and committed, with the rows of the group written before it (the
//      note of that one cleared): one commit a group;
//   3. the group's lines are written to the catalogue in one write, which
//      the catalogue keeps whole or takes back;
//   4. the group's rows (archives, members, lines) go with the next
//      group's note, or with the disk's end.
// A disk is whole only at its end. A run that finds a disk begun and never
// ended resumes it: the walk is made again, the archives recorded are
// passed by, and the ones after them are gathered until their lines are as
// long as the noted write; those lines are looked for in the catalogue
// after the noted length: there whole (written, their rows lost) they are
// recorded without a second write; absent or cut short (the cut taken back
// when the catalogue was opened) they are written again.
#pragma once

#include <chrono>
#include <functional>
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

// A group of archives is written once its lines reach this many bytes (a
// commit then holds enough rows that the index pages it rewrites are few
// for each)...
inline constexpr std::size_t kRecordGroupBytes = std::size_t{1} << 20;
// ...or it holds this many archives...
inline constexpr std::size_t kRecordGroupArchives = 4096;
// ...or it has been gathered this long (a slow disk keeps its progress).
inline constexpr std::chrono::seconds kRecordGroupTime{2};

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
// piece at a time and at each disk's end. A regular file is written as the
// catalogue is: under its lock (flock), waited for while another holds it,
// held from a disk's first write to its last so that runs side by side
// never mix their disks' lines; and a last line left unended (a run killed
// in its write) is ended before anything is added after it, where the
// descriptor may be read.
class JsonLinesOutput {
 public:
  // `lockWait` is told each time a write begins to wait for the lock.
  explicit JsonLinesOutput(int descriptor, std::function<void()> lockWait = {})
      : descriptor_(descriptor), lockWait_(std::move(lockWait)) {}
  ~JsonLinesOutput();
  JsonLinesOutput(const JsonLinesOutput&) = delete;
  JsonLinesOutput& operator=(const JsonLinesOutput&) = delete;
  // `bytes` are whole lines.
  bool Write(std::string_view bytes);
  // The disk's lines are all given: they go out, and the lock is let go.
  bool Flush();

 private:
  // Writes what is gathered, the lock taken and the file's end mended
  // first; false when the write failed.
  bool WriteOut();
  bool Lock();
  void Unlock();

  int descriptor_;
  std::function<void()> lockWait_;
  std::string pending_;
  bool locked_ = false;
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
  // The disk's last group is written.
  bool EndDisk() override;
  const std::string& Failure() const override;

 private:
  struct HeldRecord {
    std::string fields[8];
  };

  bool Skipping() const { return archiveNumber_ <= progress_.archivesDone; }
  bool AlreadyWritten(std::string_view bytes) const;
  // Whether the group gathered so far is to be written now.
  bool GroupFull() const;
  // The group's lines noted, written, and its rows kept for the next
  // commit; false when the run cannot go on.
  bool WriteGroup();
  bool Fail(const CollectionFailure& failure);
  void Problem(std::string where, const WalkProblem& problem);

  CollectionFailure WriteJson();

  ArchiveLedger* ledger_ = nullptr;
  CollectionSink* json_ = nullptr;
  DiskRecord disk_;
  std::vector<ArchiveRows> diskRows_;  // --json: the disk's, till its end
  // The archives written (or found written) since the last commit.
  std::vector<ArchiveRows> written_;
  // The group: archives whose lines are held, not yet written, their
  // lines (as records and as the bytes to write) and when it began.
  std::vector<ArchiveRows> group_;
  std::vector<HeldRecord> groupRecords_;
  std::string groupBytes_;
  std::chrono::steady_clock::time_point groupStart_;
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
