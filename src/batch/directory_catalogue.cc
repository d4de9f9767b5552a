// A directory's run without its temporary files: dir and the ARC lister
// write their listings into memory, a chunk at a time for the lister, and
// the run's parsers read them there, line by line, as they read the files.
#include "batch/directory_catalogue.h"

#include <optional>
#include <string_view>

#include "catalogue/listing_parser.h"
#include "catalogue/run_paths.h"
#include "platform/dos/arc_lister.h"
#include "platform/dos/dir_command.h"
#include "platform/files/host_file_system.h"

namespace mirnovet {
namespace {

constexpr int kDirectoryHeaderLines = 4;
constexpr std::string_view kCannotList = "Cannot list ";

// Hands each line of `text` (ended by "\n" or "\r\n"; a last one without)
// to `each` until it answers false.
template <typename Each>
void ForEachLine(std::string_view text, Each&& each) {
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    const std::size_t next = end == std::string_view::npos ? text.size() : end + 1;
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!each(line)) return;
    start = next;
  }
}

// Reads an archiver listing as it comes, line by line, as the run reads
// temp1.$$$: lines up to the start marker are dropped, each line until the
// end marker is an entry, and the line after the end marker may say where
// the archive is damaged.
class ArchiverListingReader {
 public:
  ArchiverListingReader(CatalogueSink& sink, const CatalogRecord& archive)
      : sink_(sink), record_(archive) {}

  void Take(std::string_view text) {
    ForEachLine(text, [this](std::string_view line) { return TakeLine(line); });
  }

  bool started() const { return state_ != State::kBeforeStart; }
  bool ended() const { return state_ == State::kEnded || state_ == State::kDone; }
  std::size_t lines() const { return lines_; }
  const std::string& firstLine() const { return firstLine_; }
  const std::string& damage() const { return damage_; }

 private:
  enum class State { kBeforeStart, kEntries, kEnded, kDone };

  bool TakeLine(std::string_view line) {
    switch (state_) {
      case State::kBeforeStart:
        if (!sawLine_) {
          firstLine_.assign(line);
          sawLine_ = true;
        }
        if (IsEntryListStart(line)) state_ = State::kEntries;
        return true;
      case State::kEntries: {
        if (IsEntryListEnd(line)) {
          state_ = State::kEnded;
          return true;
        }
        const ArchiveEntry entry = ParseEntryLine(line);
        record_.fileName = entry.fileName;
        record_.columns13to21 = entry.columns13to21;
        record_.columns34to40 = entry.columns34to40;
        record_.columns44to47 = entry.columns44to47;
        record_.date = entry.date;
        record_.time = entry.time;
        sink_.AppendRecord(record_);
        ++lines_;
        return true;
      }
      case State::kEnded:
        if (line.starts_with(kArchiveDamagedAt)) damage_.assign(line);
        state_ = State::kDone;
        return false;
      case State::kDone:
        break;
    }
    return false;
  }

  CatalogueSink& sink_;
  CatalogRecord record_;
  State state_ = State::kBeforeStart;
  bool sawLine_ = false;
  std::size_t lines_ = 0;
  std::string firstLine_;
  std::string damage_;
};

// The reason of the lister's "Cannot list NAME: why" line.
std::string CannotListReason(std::string_view line, std::string_view shownName) {
  if (line.starts_with(kCannotList)) {
    line.remove_prefix(kCannotList.size());
    if (line.starts_with(shownName) && line.substr(shownName.size()).starts_with(": ")) {
      return std::string(line.substr(shownName.size() + 2));
    }
  }
  return line.empty() ? std::string("it cannot be read") : std::string(line);
}

}  // namespace

DirectoryOutcome DirectoryCatalogue::Catalogue(const std::string& dosDirectory,
                                               bool withSubdirectories) {
  DirectoryOutcome outcome;
  const std::optional<ResolvedPath> directory = drives_.Resolve(dosDirectory);
  if (!directory || directory->kind != EntryKind::kDirectory) {
    outcome.problems.push_back({"", "no such directory"});
    return outcome;
  }
  std::string listing;
  int readError = 0;
  const std::string message = RunDir(drives_, JoinDosPath(dosDirectory, formats_.DirPattern()),
                                     DirForm::kNormal, listing, nullptr, &readError);
  if (readError != 0) {
    outcome.problems.push_back({"", message});
    return outcome;
  }
  if (message.starts_with(kDamagedDisk)) outcome.problems.push_back({"", message});

  int lineNumber = 0;
  std::string volumeLabel;
  ForEachLine(listing, [&](std::string_view line) {
    ++lineNumber;
    if (lineNumber == 2) volumeLabel = ParseVolumeLine(line);
    if (lineNumber <= kDirectoryHeaderLines) return true;
    if (IsSummaryLine(line)) return false;
    CatalogueArchive(dosDirectory, line, volumeLabel, outcome);
    return !outcome.catalogueFailed;
  });
  if (withSubdirectories && !outcome.catalogueFailed) FindSubdirectories(dosDirectory, outcome);
  return outcome;
}

void DirectoryCatalogue::CatalogueArchive(const std::string& dosDirectory, std::string_view line,
                                          const std::string& volumeLabel,
                                          DirectoryOutcome& outcome) {
  ++outcome.archives;
  const ArchiveLine archive = ParseArchiveLine(line);
  // The archive's path as the run's command line gives it to the lister.
  RunPaths paths;
  paths.archivePath = dosDirectory;
  const std::string_view archivePath =
      paths.ArchiverCommand(archive.name, archive.extension, archivePath_);

  CatalogRecord record;
  record.archiveName = archive.name;
  record.volumeLabel = volumeLabel;
  ArchiverListingReader reader(sink_, record);
  const OutputSpill spill = [&reader](std::string& text) {
    reader.Take(text);
    text.clear();
  };
  listing_.clear();
  const std::optional<ResolvedPath> path =
      drives_.Resolve(archivePath, ResolveMode::kCreate, Freshness::kListingWillDo);
  if (path) {
    WriteArcListing(*path->files, path->hostPath, archivePath, listing_, path->kind, &spill,
                    formats_);
  } else {
    WriteArcListing(HostFileSystem(), std::string{}, archivePath, listing_, std::nullopt, nullptr,
                    formats_);
  }
  reader.Take(listing_);
  outcome.lines += reader.lines();
  if (!reader.started()) {
    ++outcome.unread;
    outcome.problems.push_back(
        {std::string(archivePath), CannotListReason(reader.firstLine(), archivePath)});
  } else if (!reader.ended()) {
    outcome.problems.push_back({std::string(archivePath), "listing incomplete"});
  } else if (!reader.damage().empty()) {
    // "Archive damaged at byte 33: ..." says it of this archive.
    constexpr std::string_view kArchiveWord = "Archive ";
    outcome.problems.push_back(
        {std::string(archivePath), reader.damage().substr(kArchiveWord.size())});
  }
  if (!sink_.EndArchive()) outcome.catalogueFailed = true;
}

// Columns 14-18 of a dir line hold "<DIR>" for a directory.
void DirectoryCatalogue::FindSubdirectories(const std::string& dosDirectory,
                                            DirectoryOutcome& outcome) {
  std::string listing;
  RunDir(drives_, JoinDosPath(dosDirectory, "*.*"), DirForm::kNormal, listing);
  int lineNumber = 0;
  ForEachLine(listing, [&](std::string_view line) {
    ++lineNumber;
    if (lineNumber <= kDirectoryHeaderLines) return true;
    if (IsSummaryLine(line)) return false;
    if (ColumnText(line, 14, 5) != "<DIR>") return true;
    const ArchiveLine entry = ParseArchiveLine(line);
    if (entry.name == "." || entry.name == "..") return true;
    std::string name = entry.name;
    if (!entry.extension.empty()) name.append(".").append(entry.extension);
    outcome.subdirectories.push_back(JoinDosPath(dosDirectory, name));
    return true;
  });
}

}  // namespace mirnovet
