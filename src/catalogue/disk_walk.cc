// The reading of dir's and the lister's listings, line by line as they
// come: the four header lines of dir with the label on the second, the
// archive lines up to the summary, and of each archive the lines between
// its start and end markers and the damage line after them.
#include "catalogue/disk_walk.h"

#include <set>
#include <utility>

#include "catalogue/member_record.h"
#include "catalogue/run_paths.h"
#include "platform/archives/arc_file_source.h"
#include "platform/archives/archive_formats.h"
#include "platform/archives/volume_set.h"

namespace mirnovet {
namespace {

constexpr int kDirectoryHeaderLines = 4;
constexpr int kVolumeLine = 2;

// One archive's listing: lines up to the start marker are dropped, each
// line until the end marker is a member, and the line after the end marker
// may say where the archive is damaged. A member handed over itself is
// recorded as its line would be.
class MemberLines final : public MemberListing {
 public:
  MemberLines(WalkFindings& findings, std::string_view archiveName, std::string_view label)
      : findings_(findings) {
    record_.archiveName = archiveName;
    record_.volumeLabel = label;
  }

  bool TakeLine(std::string_view line) override {
    switch (state_) {
      case State::kBeforeStart:
        if (IsEntryListStart(line)) state_ = State::kMembers;
        return true;
      case State::kMembers:
        if (IsEntryListEnd(line)) {
          state_ = State::kEnded;
        } else {
          TakeMember(line);
        }
        return true;
      case State::kEnded:
        damaged_ = IsDamageLine(line);
        held_ = IsNoArchiveLine(line) ? ArchiveHeld::kNone : ArchiveHeld::kYes;
        piece_ = IsPartOfSetLine(line);
        state_ = State::kDone;
        return false;
      case State::kDone:
        break;
    }
    return false;
  }

  void OnMember(const ArchiveMember& member) override {
    fromMember_.Fill(member, record_);
    findings_.OnRecord(record_);
  }

  // Whether the listing said the archive is a volume of a set whose other
  // volumes are elsewhere.
  bool Piece() const { return piece_; }

  // What was wrong with the listing; the lister's own account, where the
  // maker had it, gives the detail.
  WalkProblem Problem(ListingResult&& listed) const {
    if (state_ == State::kBeforeStart)
      return {WalkFault::kArchiveNotListed, std::move(listed.detail)};
    if (state_ == State::kMembers) return {WalkFault::kArchiveListingCutOff};
    if (damaged_) {
      return {WalkFault::kArchiveDamaged, std::move(listed.detail), listed.damageOffset};
    }
    return {.held = held_};
  }

 private:
  enum class State : std::uint8_t { kBeforeStart, kMembers, kEnded, kDone };

  void TakeMember(std::string_view line) {
    const ArchiveEntry entry = ParseEntryLine(line);
    record_.fileName = entry.fileName;
    record_.columns13to21 = entry.columns13to21;
    record_.columns34to40 = entry.columns34to40;
    record_.columns44to47 = entry.columns44to47;
    record_.date = entry.date;
    record_.time = entry.time;
    findings_.OnRecord(record_);
  }

  WalkFindings& findings_;
  CatalogRecord record_;
  MemberRecordMaker fromMember_;
  State state_ = State::kBeforeStart;
  bool damaged_ = false;
  ArchiveHeld held_ = ArchiveHeld::kYes;
  bool piece_ = false;
};

// The member pass's findings handed to the walk's.
class PassFindings final : public MemberPassFindings {
 public:
  PassFindings(WalkFindings& findings, std::string_view archivePath)
      : findings_(findings), archivePath_(archivePath) {}
  void OnNestedRecord(const CatalogRecord& record, const NestedPlace& place) override {
    findings_.OnRecord(record);
    findings_.OnNestedMember(archivePath_, place);
  }
  void OnMemberProblem(const MemberProblem& problem) override {
    findings_.OnMemberProblem(archivePath_, problem);
  }
  void OnMemberVerdict(const MemberVerdict& verdict) override {
    findings_.OnMemberVerdict(archivePath_, verdict);
  }

 private:
  WalkFindings& findings_;
  std::string_view archivePath_;
};

// The archive's members looked at again, from its file; a piece's, of the
// set whose other volumes are elsewhere, as a piece.
void PassOver(const Drives& drives, MemberPass& pass, SetStanding standing,
              std::string_view archivePath, std::string_view archiveField, std::string_view label,
              WalkFindings& findings) {
  const std::optional<ResolvedPath> path = drives.Resolve(archivePath);
  if (!path) return;
  ArcFile file(*path->files, path->hostPath, path->kind);
  if (file.kind() != ArcFileKind::kRegular) return;
  PassFindings passFindings(findings, archivePath);
  if (standing == SetStanding::kPiece) {
    pass.RunPiece(file, path->hostPath, archiveField, label, passFindings);
  } else {
    pass.Run(file, archiveField, label, passFindings);
  }
}

// dir's listing of a directory's archives: the label, then each archive
// line, each archive listed and read before the next line is taken.
class ArchiveLines final : public DirectoryLines {
 public:
  ArchiveLines(const std::string& dosDirectory, const Drives& drives, ListingMaker& maker,
               WalkFindings& findings, MemberPass* pass)
      : directory_(dosDirectory),
        drives_(drives),
        maker_(maker),
        findings_(findings),
        pass_(pass) {}

  bool TakeLine(std::string_view line) override {
    if (stopped_) return false;
    ++lines_;
    if (lines_ == kVolumeLine) {
      label_ = ParseVolumeLine(line);
      findings_.OnVolume(label_);
    }
    if (lines_ <= kDirectoryHeaderLines) return true;
    if (IsSummaryLine(line)) {
      summary_ = true;
      return false;
    }
    const ArchiveLine archive = ParseArchiveLine(line);
    if (IsReadWithItsHeadVolume(archive)) return true;
    stopped_ = CatalogueArchive(archive) == WalkOn::kStop;
    return !stopped_;
  }

  WalkOn Trouble(WalkProblem problem) override {
    if (problem.fault != WalkFault::kDirectoryDamaged) listed_ = false;
    stopped_ = findings_.OnDirectoryTrouble(directory_, problem) == WalkOn::kStop;
    return stopped_ ? WalkOn::kStop : WalkOn::kGoOn;
  }

  bool stopped() const { return stopped_; }
  // Whether the directory could be listed at all.
  bool listed() const { return listed_; }
  std::size_t archives() const { return archives_; }
  DirectoryEnd End() const {
    if (summary_) return DirectoryEnd::kSummary;
    if (lines_ < kVolumeLine) return DirectoryEnd::kNoListing;
    if (lines_ < kDirectoryHeaderLines) return DirectoryEnd::kInHeader;
    return DirectoryEnd::kNoSummary;
  }

 private:
  // A volume of a set (SET.A01, SPLIT.Z01) whose head volume, the one the
  // set is read from (SET.ARJ, SPLIT.ZIP), lies beside it is read with that
  // one, and is no archive of its own.
  bool IsReadWithItsHeadVolume(const ArchiveLine& archive) const {
    const std::string_view head = HeadVolumeExtension(archive.extension);
    if (head.empty()) return false;
    std::string name = archive.name;
    name.append(".").append(head);
    const std::optional<ResolvedPath> resolved = drives_.Resolve(JoinDosPath(directory_, name));
    if (!resolved) return false;
    // A name found other than as written (set.arj for SET.ARJ) comes
    // without its kind.
    if (resolved->kind) return *resolved->kind == EntryKind::kRegular;
    EntryInfo info;
    return resolved->files->LookUp(resolved->hostPath, info, FileSystem::Links::kFollow) == 0 &&
           info.kind == EntryKind::kRegular;
  }

  WalkOn CatalogueArchive(const ArchiveLine& archive) {
    // The path as the run's command line gives it to the lister.
    archivePath_.assign(JoinDosPath(directory_, archive.name))
        .append(".")
        .append(archive.extension);
    if (findings_.OnArchive(archive, archivePath_) == WalkOn::kStop) return WalkOn::kStop;
    archiveField_ = CatalogueArchiveName(archive);
    MemberLines members(findings_, archiveField_, label_);
    ListingResult listed;
    if (maker_.ListMembers(archive, archivePath_, members, listed) == WalkOn::kStop) {
      return WalkOn::kStop;
    }
    WalkProblem problem = members.Problem(std::move(listed));
    if (problem.held == ArchiveHeld::kYes) ++archives_;
    if (pass_ != nullptr && pass_->Active() && problem.fault != WalkFault::kArchiveNotListed) {
      PassOver(drives_, *pass_, members.Piece() ? SetStanding::kPiece : SetStanding::kAlone,
               archivePath_, archiveField_, label_, findings_);
    }
    return findings_.OnArchiveEnd(archivePath_, problem);
  }

  const std::string& directory_;
  const Drives& drives_;
  ListingMaker& maker_;
  WalkFindings& findings_;
  MemberPass* pass_;
  int lines_ = 0;
  std::size_t archives_ = 0;
  bool summary_ = false;
  bool stopped_ = false;
  bool listed_ = true;
  std::string label_;
  std::string archivePath_;
  std::string archiveField_;  // the archive's field in its members' lines
};

// dir's listing of every entry: the DOS paths of the subdirectories.
class SubdirectoryLines final : public ListingLines {
 public:
  SubdirectoryLines(const std::string& dosDirectory, std::vector<std::string>& subdirectories)
      : directory_(dosDirectory), subdirectories_(subdirectories) {}

  bool TakeLine(std::string_view line) override {
    if (++lines_ <= kDirectoryHeaderLines) return true;
    if (IsSummaryLine(line)) return false;
    if (!IsDirectoryLine(line)) return true;
    const ArchiveLine entry = ParseArchiveLine(line);
    if (entry.name == "." || entry.name == "..") return true;
    std::string name = entry.name;
    if (!entry.extension.empty()) name.append(".").append(entry.extension);
    subdirectories_.push_back(JoinDosPath(directory_, name));
    return true;
  }

 private:
  const std::string& directory_;
  std::vector<std::string>& subdirectories_;
  int lines_ = 0;
};

}  // namespace

WalkOn ListingMaker::ListEntries(const std::string&, ListingLines&) {
  return WalkOn::kGoOn;
}

WalkOn WalkFindings::OnDirectoryTrouble(const std::string&, const WalkProblem&) {
  return WalkOn::kGoOn;
}

void WalkFindings::OnVolume(std::string_view) {}

void WalkFindings::OnMemberProblem(std::string_view, const MemberProblem&) {}

void WalkFindings::OnMemberVerdict(std::string_view, const MemberVerdict&) {}

void WalkFindings::OnNestedMember(std::string_view, const NestedPlace&) {}

WalkOn WalkFindings::OnArchive(const ArchiveLine&, std::string_view) {
  return WalkOn::kGoOn;
}

WalkOn WalkFindings::OnDirectoryEnd(const std::string&, DirectoryEnd, std::size_t) {
  return WalkOn::kGoOn;
}

// Pre-order: a directory's archives, then each of its subdirectories in
// dir's order with all below it.
WalkOn DiskWalk::Walk(const std::string& startDirectory, Recursion recursion) {
  std::set<std::pair<std::uint64_t, std::uint64_t>> seen;
  std::vector<std::string> pending = {startDirectory};
  while (!pending.empty()) {
    const std::string directory = std::move(pending.back());
    pending.pop_back();
    if (recursion == Recursion::kSubdirectories) {
      const std::optional<ResolvedPath> resolved = drives_.Resolve(directory);
      EntryInfo info;
      if (resolved &&
          resolved->files->LookUp(resolved->hostPath, info, FileSystem::Links::kFollow) == 0 &&
          !seen.insert({info.device, info.inode}).second) {
        continue;
      }
    }
    std::vector<std::string> subdirectories;
    if (WalkDirectory(directory, recursion, subdirectories) == WalkOn::kStop) return WalkOn::kStop;
    for (auto it = subdirectories.rbegin(); it != subdirectories.rend(); ++it) {
      pending.push_back(std::move(*it));
    }
  }
  return WalkOn::kGoOn;
}

WalkOn DiskWalk::WalkDirectory(const std::string& dosDirectory, Recursion recursion,
                               std::vector<std::string>& subdirectories) {
  ArchiveLines archives(dosDirectory, drives_, maker_, findings_, pass_);
  if (maker_.ListArchives(dosDirectory, archives) == WalkOn::kStop || archives.stopped()) {
    return WalkOn::kStop;
  }
  if (recursion == Recursion::kSubdirectories && archives.listed()) {
    SubdirectoryLines entries(dosDirectory, subdirectories);
    if (maker_.ListEntries(dosDirectory, entries) == WalkOn::kStop) return WalkOn::kStop;
  }
  return findings_.OnDirectoryEnd(dosDirectory, archives.End(), archives.archives());
}

}  // namespace mirnovet
