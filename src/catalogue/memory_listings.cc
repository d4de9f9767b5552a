// dir's and the lister's listings made into memory and handed on line by
// line; the lister's also between its chunks, so that an archive of any
// number of members takes little memory.
#include "catalogue/memory_listings.h"

#include <optional>

#include "catalogue/run_paths.h"
#include "platform/dos/dir_command.h"
#include "platform/files/host_file_system.h"

namespace mirnovet {
namespace {

// Hands each line of `text` (ended by "\n" or "\r\n"; a last one without)
// to `lines` until it wants no more.
void HandOn(std::string_view text, ListingLines& lines) {
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    const std::size_t next = end == std::string_view::npos ? text.size() : end + 1;
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!lines.TakeLine(line)) return;
    start = next;
  }
}

// Whether `path` leads to a directory. A path found by its 8.3 names or
// case alone was looked up name by name, and its kind is looked at here.
bool IsDirectory(const ResolvedPath& path) {
  if (path.kind) return *path.kind == EntryKind::kDirectory;
  EntryInfo info;
  return path.files->LookUp(path.hostPath, info, FileSystem::Links::kFollow) == 0 &&
         info.kind == EntryKind::kDirectory;
}

}  // namespace

WalkOn MemoryListings::ListArchives(const std::string& dosDirectory, DirectoryLines& lines) {
  const std::optional<ResolvedPath> directory = drives_.Resolve(dosDirectory);
  if (!directory || !IsDirectory(*directory)) {
    return lines.Trouble({WalkFault::kNoSuchDirectory});
  }
  directoryListing_.clear();
  int readError = 0;
  const std::string message = RunDir(drives_, JoinDosPath(dosDirectory, formats_.DirPattern()),
                                     DirForm::kNormal, directoryListing_, nullptr, &readError);
  if (readError != 0) return lines.Trouble({WalkFault::kDirectoryUnreadable, message});
  // dir lists what it could read of a damaged directory and says so on the
  // screen; the file system says what the damage is.
  if (std::string damage = directory->files->ListingDamage(directory->hostPath); !damage.empty()) {
    if (lines.Trouble({WalkFault::kDirectoryDamaged, std::move(damage)}) == WalkOn::kStop) {
      return WalkOn::kStop;
    }
  }
  HandOn(directoryListing_, lines);
  return WalkOn::kGoOn;
}

WalkOn MemoryListings::ListEntries(const std::string& dosDirectory, ListingLines& lines) {
  directoryListing_.clear();
  RunDir(drives_, JoinDosPath(dosDirectory, "*.*"), DirForm::kNormal, directoryListing_);
  HandOn(directoryListing_, lines);
  return WalkOn::kGoOn;
}

WalkOn MemoryListings::ListMembers(const ArchiveLine&, std::string_view archivePath,
                                   ListingLines& lines, ListingResult& listed) {
  const OutputSpill spill = [&lines](std::string& text) {
    HandOn(text, lines);
    text.clear();
  };
  memberListing_.clear();
  const std::optional<ResolvedPath> path =
      drives_.Resolve(archivePath, ResolveMode::kCreate, Freshness::kListingWillDo);
  if (path) {
    listed = WriteArcListing(*path->files, path->hostPath, archivePath, memberListing_, path->kind,
                             &spill, formats_);
  } else {
    listed = WriteArcListing(HostFileSystem(), std::string{}, archivePath, memberListing_,
                             std::nullopt, nullptr, formats_);
  }
  HandOn(memberListing_, lines);
  return WalkOn::kGoOn;
}

}  // namespace mirnovet
