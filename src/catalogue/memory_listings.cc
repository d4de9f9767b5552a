// dir's and the lister's listings made into memory and handed on line by
// line; the lister's also between its chunks, so that an archive of any
// number of members takes little memory.
#include "catalogue/memory_listings.h"

#include <cstdint>
#include <optional>
#include <string_view>

#include "catalogue/run_paths.h"
#include "platform/dos/dir_command.h"
#include "platform/files/host_file_system.h"

namespace mirnovet {
namespace {

// Hands each line of `text` (ended by "\n" or "\r\n"; a last one without)
// to `lines` until it wants no more; false once it wanted no more.
bool HandOn(std::string_view text, ListingLines& lines) {
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    const std::size_t next = end == std::string_view::npos ? text.size() : end + 1;
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!lines.TakeLine(line)) return false;
    start = next;
  }
  return true;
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
  // The listing is handed on a chunk at a time as dir makes it, so that a
  // directory of many archives is never held as text whole; its archives
  // are listed meanwhile. Before its first lines the walk learns of damage:
  // dir lists entries only once the directory has been read.
  enum class Handing : std::uint8_t { kNotYet, kOn, kRefused, kStopped };
  Handing handing = Handing::kNotYet;
  const auto handOn = [&](std::string_view text) {
    if (handing == Handing::kNotYet) {
      handing = Handing::kOn;
      // dir lists what it could read of a damaged directory and says so on
      // the screen; the file system says what the damage is.
      if (std::string damage = directory->files->ListingDamage(directory->hostPath);
          !damage.empty() &&
          lines.Trouble({WalkFault::kDirectoryDamaged, std::move(damage)}) == WalkOn::kStop) {
        handing = Handing::kStopped;
      }
    }
    if (handing == Handing::kOn && !HandOn(text, lines)) handing = Handing::kRefused;
  };
  const OutputSpill spill = [&handOn](std::string& text) {
    handOn(text);
    text.clear();
  };
  directoryListing_.clear();
  int readError = 0;
  // The walk takes names and kinds alone from the listing: the sizes and
  // dates would cost a look at every entry.
  const std::string message = RunDir(drives_, JoinDosPath(dosDirectory, formats_.DirPattern()),
                                     DirForm::kNamesOnly, directoryListing_, &spill, &readError);
  if (readError != 0) return lines.Trouble({WalkFault::kDirectoryUnreadable, message});
  handOn(directoryListing_);
  directoryListing_.clear();
  return handing == Handing::kStopped ? WalkOn::kStop : WalkOn::kGoOn;
}

WalkOn MemoryListings::ListEntries(const std::string& dosDirectory, ListingLines& lines) {
  directoryListing_.clear();
  RunDir(drives_, JoinDosPath(dosDirectory, "*.*"), DirForm::kNamesOnly, directoryListing_);
  HandOn(directoryListing_, lines);
  directoryListing_.clear();
  return WalkOn::kGoOn;
}

WalkOn MemoryListings::ListMembers(const ArchiveLine&, std::string_view archivePath,
                                   MemberListing& lines, ListingResult& listed) {
  // The members go to the walk as they are found, never written as lines
  // and read back: the listing's text is only its header, markers, damage
  // line and totals (or "Cannot list"), which the walk reads as before.
  const OutputSpill spill = [&lines](std::string& text) {
    HandOn(text, lines);
    text.clear();
  };
  memberListing_.clear();
  const std::optional<ResolvedPath> path =
      drives_.Resolve(archivePath, ResolveMode::kCreate, Freshness::kListingWillDo);
  if (path) {
    listed = WriteArcListing(*path->files, path->hostPath, archivePath, memberListing_, path->kind,
                             &spill, formats_, &lines);
  } else {
    listed = WriteArcListing(HostFileSystem(), std::string{}, archivePath, memberListing_,
                             std::nullopt, nullptr, formats_, &lines);
  }
  HandOn(memberListing_, lines);
  return WalkOn::kGoOn;
}

}  // namespace mirnovet
