// The emulated DOS drives and the resolution of DOS paths.
#include "platform/drives/drives.h"

#include <limits.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <unordered_map>

#include "platform/base/ascii_case.h"
#include "platform/files/host_file_system.h"
#include "platform/files/volume_label.h"

namespace mirnovet {

struct Drives::CachedListing {
  FileSystem* files = nullptr;
  std::string hostDir;
  EntryInfo identity;
  std::unordered_map<std::string, std::string> byUpperName;  // first in byte order
  std::unordered_map<std::string, std::string> byShortName;
};

namespace {

constexpr std::size_t kCachedListings = 8;

bool IsSeparator(char c) {
  return c == '\\' || c == '/';
}

std::string HostJoin(const std::string& dir, std::string_view name) {
  return JoinPath(dir, name);
}

// HostJoin in place.
void AppendHostName(std::string& dir, std::string_view name) {
  if (dir.empty() || dir.back() != '/') dir.push_back('/');
  dir.append(name);
}

std::vector<std::string_view> Split(std::string_view text, bool (*isSeparator)(char)) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || isSeparator(text[i])) {
      parts.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  return parts;
}

bool SameIdentity(const EntryInfo& a, const EntryInfo& b) {
  return a.SameFileAs(b) && a.modified == b.modified;
}

// A DOS name ends at its first NUL, as the file services read it. A NUL
// carried on into a host path would cut that path short wherever the
// system reads it, past the components that were checked.
std::string_view UpToNul(std::string_view dosPath) {
  return dosPath.substr(0, dosPath.find('\0'));
}

bool Exists(FileSystem& files, const std::string& path) {
  EntryInfo info;
  return files.LookUp(path, info, FileSystem::Links::kFollow) == 0;
}

std::optional<std::string> Find(const std::unordered_map<std::string, std::string>& index,
                                const std::string& key) {
  const auto found = index.find(key);
  if (found == index.end()) return std::nullopt;
  return found->second;
}

}  // namespace

char DriveLetter(char c) {
  c = UpperAscii(c);
  return (c >= 'A' && c <= 'Z') ? c : '\0';
}

std::string ResolvedPath::DosDirectory() const {
  std::string text;
  for (const std::string& component : components) {
    if (!text.empty()) text += '\\';
    text += component;
  }
  return text;
}

void Drives::Map(char letter, std::string hostDir) {
  Map(letter, HostFileSystem(), std::move(hostDir));
}

void Drives::Map(char letter, FileSystem& files, std::string root) {
  letter = DriveLetter(letter);
  if (letter == '\0') return;
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  At(letter).files = root.empty() ? nullptr : &files;
  At(letter).hostRoot = std::move(root);
}

FileSystem* Drives::Files(char letter) const {
  letter = DriveLetter(letter);
  return letter == '\0' ? nullptr : At(letter).files;
}

void Drives::SetLabel(char letter, std::string label) {
  letter = DriveLetter(letter);
  if (letter == '\0') return;
  if (label.empty()) {
    At(letter).label.reset();
  } else {
    At(letter).label = std::move(label);
  }
}

void Drives::SetCurrent(char letter, std::string directory) {
  letter = DriveLetter(letter);
  if (letter == '\0') return;
  current_ = letter;
  At(letter).currentDirectory = std::move(directory);
}

void Drives::FixLabel(char letter, std::string label) {
  letter = DriveLetter(letter);
  if (letter == '\0') return;
  if (label.empty()) {
    At(letter).fixedLabel.reset();
    return;
  }
  At(letter).fixedLabel = label;
  SetLabel(letter, std::move(label));
}

void Drives::Insert(char letter, const Disk& disk) {
  letter = DriveLetter(letter);
  if (letter == '\0') return;
  Drive& drive = At(letter);
  Map(letter, *disk.files, disk.root);
  drive.disk = disk.files;
  drive.diskName = disk.name;
  drive.insertion = ++insertions_;
  drive.empty = false;
  drive.currentDirectory.clear();
  if (drive.fixedLabel) {
    SetLabel(letter, *drive.fixedLabel);
  } else {
    SetLabel(letter, disk.label.value_or(""));
  }
}

void Drives::Eject(char letter) {
  letter = DriveLetter(letter);
  if (letter == '\0') return;
  Drive& drive = At(letter);
  const std::optional<std::string> fixed = drive.fixedLabel;
  drive = Drive{};
  drive.fixedLabel = fixed;
  drive.empty = true;
  if (current_ == letter) current_ = 'C';
}

bool Drives::IsEmpty(char letter) const {
  letter = DriveLetter(letter);
  return letter != '\0' && At(letter).empty;
}

const std::string& Drives::DiskName(char letter) const {
  static const std::string kNone;
  letter = DriveLetter(letter);
  return letter == '\0' ? kNone : At(letter).diskName;
}

std::uint64_t Drives::DiskInsertion(char letter) const {
  letter = DriveLetter(letter);
  return letter == '\0' ? 0 : At(letter).insertion;
}

bool Drives::IsMapped(char letter) const {
  letter = DriveLetter(letter);
  return letter != '\0' && !At(letter).hostRoot.empty();
}

const std::string& Drives::HostRoot(char letter) const {
  static const std::string kNone;
  letter = DriveLetter(letter);
  return letter == '\0' ? kNone : At(letter).hostRoot;
}

std::optional<std::string> Drives::Label(char letter) const {
  letter = DriveLetter(letter);
  if (letter == '\0') return std::nullopt;
  return At(letter).label;
}

const std::string& Drives::CurrentDirectory(char letter) const {
  static const std::string kNone;
  letter = DriveLetter(letter);
  return letter == '\0' ? kNone : At(letter).currentDirectory;
}

bool Drives::SelectDrive(char letter) {
  if (!IsMapped(letter)) return false;
  current_ = DriveLetter(letter);
  return true;
}

char Drives::DriveOf(std::string_view dosPath) const {
  if (dosPath.size() >= 2 && dosPath[1] == ':') return DriveLetter(dosPath[0]);
  return current_;
}

bool Drives::ChangeDirectory(std::string_view dosPath) {
  dosPath = UpToNul(dosPath);
  const std::optional<ResolvedPath> target = Resolve(dosPath);
  if (!target) return false;
  const std::string_view rest =
      (dosPath.size() >= 2 && dosPath[1] == ':') ? dosPath.substr(2) : dosPath;
  if (rest.empty()) return false;  // an empty name is no directory, as for DOS
  EntryInfo info;
  if (target->files->LookUp(target->hostPath, info, FileSystem::Links::kFollow) != 0 ||
      info.kind != EntryKind::kDirectory) {
    return false;
  }
  if (!target->files->CanEnter(target->hostPath)) return false;
  if (ShortDirectory(*target).size() > kMaxDirectoryLength) return false;
  std::string text = target->DosDirectory();
  At(target->drive).currentDirectory = std::move(text);
  return true;
}

// The common case in one stat: a path whose every component is the exact
// host name is what the lookup below would find component by component.
// Paths with ".." take the long way.
Drives::Exactly Drives::ResolveExactly(const std::vector<std::string_view>& parts, std::size_t last,
                                       std::string& hostDir, Freshness freshness,
                                       ResolvedPath& resolved) {
  // The names are added to the directory and components in place, and taken
  // off again unless the path is found as written: a run resolves every
  // archive's path this way, and copies of both would cost it each time.
  const std::size_t dirLength = hostDir.size();
  const std::size_t componentCount = resolved.components.size();
  auto undo = [&](Exactly outcome) {
    hostDir.resize(dirLength);
    resolved.components.resize(componentCount);
    return outcome;
  };
  for (std::size_t i = 0; i < last; ++i) {
    if (parts[i].empty() || parts[i] == ".") continue;
    if (parts[i] == "..") return undo(Exactly::kNotTried);
    AppendHostName(hostDir, parts[i]);
    resolved.components.emplace_back(parts[i]);
  }
  if (freshness == Freshness::kListingWillDo && resolved.files->ListedAsRegular(hostDir)) {
    resolved.kind = EntryKind::kRegular;
  } else {
    EntryInfo info;
    if (resolved.files->LookUp(hostDir, info, FileSystem::Links::kFollow) != 0) {
      return undo(Exactly::kMissing);
    }
    resolved.kind = info.kind;
  }
  resolved.hostPath = std::move(hostDir);
  return Exactly::kFound;
}

std::optional<ResolvedPath> Drives::Resolve(std::string_view dosPath, ResolveMode mode,
                                            Freshness freshness) const {
  dosPath = UpToNul(dosPath);
  const char drive = DriveOf(dosPath);
  if (drive == '\0' || !IsMapped(drive)) return std::nullopt;
  if (dosPath.size() >= 2 && dosPath[1] == ':') dosPath.remove_prefix(2);

  ResolvedPath resolved;
  resolved.drive = drive;
  resolved.files = At(drive).files;
  const std::string& root = At(drive).hostRoot;
  const std::string& current = At(drive).currentDirectory;
  std::string hostDir;
  hostDir.reserve(root.size() + current.size() + dosPath.size() + 2);
  hostDir = root;
  if (dosPath.empty() || !IsSeparator(dosPath.front())) {
    for (std::string_view rest = current; !rest.empty();) {
      const std::size_t end = std::min(rest.find('\\'), rest.size());
      if (const std::string_view part = rest.substr(0, end); !part.empty()) {
        resolved.components.emplace_back(part);
        AppendHostName(hostDir, part);
      }
      rest.remove_prefix(std::min(end + 1, rest.size()));
    }
  }
  const std::vector<std::string_view> parts = Split(dosPath, IsSeparator);
  std::size_t last = parts.size();
  while (last > 0 && parts[last - 1].empty()) --last;
  const Exactly exactly = ResolveExactly(parts, last, hostDir, freshness, resolved);
  if (exactly == Exactly::kFound) return resolved;
  // While every name so far was found as written, the path so far is the
  // exact one, so the exact last name is the path that was just missed.
  bool asWritten = exactly == Exactly::kMissing;
  for (std::size_t i = 0; i < last; ++i) {
    const std::string_view part = parts[i];
    if (part.empty() || part == ".") continue;  // "\\" counts as one separator
    if (part == "..") {
      // Lexical, so a symlink inside the drive cannot lead '..' above its root.
      if (!resolved.components.empty()) resolved.components.pop_back();
      hostDir = root;
      for (const std::string& component : resolved.components)
        hostDir = HostJoin(hostDir, component);
      continue;
    }
    const bool lastName = i + 1 == last;
    const FindHints hints{asWritten && lastName,
                          lastName && freshness == Freshness::kListingWillDo};
    std::optional<std::string> found = FindEntry(*resolved.files, hostDir, part, hints);
    if (!found) {
      if (mode != ResolveMode::kCreate || !lastName) return std::nullopt;
      found = std::string{part};
    }
    asWritten = asWritten && *found == part;
    hostDir = HostJoin(hostDir, *found);
    resolved.components.push_back(std::move(*found));
    if (hints.listingWillDo && resolved.files->ListedAsRegular(hostDir)) {
      resolved.kind = EntryKind::kRegular;
    }
  }
  resolved.hostPath = std::move(hostDir);
  return resolved;
}

// The host name in `hostDir` that a DOS path component names: the exact
// name, else the first name (in byte order) equal but for case, else the
// entry whose 8.3 name it is.
std::optional<std::string> Drives::FindEntry(FileSystem& files, const std::string& hostDir,
                                             std::string_view name, FindHints hints) const {
  if (!hints.exactMissed && Exists(files, HostJoin(hostDir, name))) return std::string{name};
  const std::string upper = UpperAscii(name);
  std::string shortName = upper;
  if (!shortName.empty() && shortName.back() == '.') shortName.pop_back();  // "TOOLS." is TOOLS

  auto lookUp = [&](const CachedListing& listing) -> std::optional<std::string> {
    if (auto host = Find(listing.byUpperName, upper)) return host;
    return Find(listing.byShortName, shortName);
  };
  // A cached listing may be stale within one timestamp tick; a hit is checked
  // and a miss is looked up again in a fresh listing.
  if (const CachedListing* cached = CachedListingOf(files, hostDir, Listing::kCached)) {
    if (auto host = lookUp(*cached)) {
      const std::string path = HostJoin(hostDir, *host);
      if ((hints.listingWillDo && files.ListedAsRegular(path)) || Exists(files, path)) return host;
    }
  }
  if (const CachedListing* fresh = CachedListingOf(files, hostDir, Listing::kFresh)) {
    return lookUp(*fresh);
  }
  return std::nullopt;
}

std::string Drives::ShortDirectory(const ResolvedPath& resolved) const {
  std::string text;
  std::string hostDir = HostRoot(resolved.drive);
  for (const std::string& component : resolved.components) {
    std::string name = component;
    if (const CachedListing* listing =
            CachedListingOf(*resolved.files, hostDir, Listing::kCached)) {
      for (const auto& [shortName, hostName] : listing->byShortName) {
        if (hostName == component) name = shortName;
      }
    }
    if (!text.empty()) text += '\\';
    text += name;
    hostDir = HostJoin(hostDir, component);
  }
  return text;
}

const Drives::CachedListing* Drives::CachedListingOf(FileSystem& files, const std::string& hostDir,
                                                     Listing wanted) const {
  EntryInfo identity;
  if (files.LookUp(hostDir, identity, FileSystem::Links::kFollow) != 0 ||
      identity.kind != EntryKind::kDirectory) {
    return nullptr;
  }
  for (auto it = listings_.begin(); it != listings_.end(); ++it) {
    if ((*it)->files != &files || (*it)->hostDir != hostDir) continue;
    if (wanted == Listing::kCached && SameIdentity((*it)->identity, identity)) return it->get();
    listings_.erase(it);
    break;
  }
  std::optional<DirectoryListing> entries = ReadDirectory(files, hostDir);
  if (!entries) return nullptr;
  auto listing = std::make_shared<CachedListing>();
  listing->files = &files;
  listing->hostDir = hostDir;
  listing->identity = identity;
  for (const ListedEntry& entry : entries->entries()) {
    const std::string hostName(entries->HostName(entry));
    listing->byUpperName.try_emplace(UpperAscii(hostName), hostName);
    listing->byShortName.emplace(entry.ShortName(), hostName);
  }
  if (listings_.size() >= kCachedListings) listings_.erase(listings_.begin());
  listings_.push_back(std::move(listing));
  return listings_.back().get();
}

DrivesHold::DrivesHold(const Drives& drives) {
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    FileSystem* files = drives.Files(letter);
    if (files == nullptr || std::find(held_.begin(), held_.end(), files) != held_.end()) continue;
    files->BeginHold();
    held_.push_back(files);
  }
}

DrivesHold::~DrivesHold() {
  for (FileSystem* files : held_) files->EndHold();
}

Drives Drives::FromEnvironment(const Disk* driveA, std::string* refused, bool changerInA) {
  changerInA = changerInA || driveA != nullptr;
  Drives drives;
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    const std::string suffix(1, letter);
    const std::string variable = "MIRNOVET_DRIVE_" + suffix;
    const char* label = std::getenv(("MIRNOVET_LABEL_" + suffix).c_str());
    if (label != nullptr) drives.FixLabel(letter, DosLabel(label));
    const char* dir = std::getenv(variable.c_str());
    if (letter == 'A' && changerInA) {
      if (driveA != nullptr) drives.Insert(letter, *driveA);
    } else if (dir != nullptr && *dir != '\0') {
      std::string error;
      if (std::optional<Disk> disk = OpenDisk(dir, error)) {
        drives.Insert(letter, *disk);
        // A directory is named by its drive letter alone, as it always was.
        if (disk->files->HoldsHostPaths()) drives.At(letter).diskName.clear();
      } else if (refused != nullptr) {
        if (refused->empty()) *refused = variable + "=" + dir + ": " + error;
      } else {
        std::error_code failure;
        drives.Map(letter, std::filesystem::absolute(dir, failure).string());
      }
    } else if (letter == 'C') {
      drives.Map(letter, "/");
    }
    if (!drives.IsMapped(letter) || drives.Label(letter)) continue;
    if (auto systemLabel = drives.Files(letter)->VolumeLabel(drives.HostRoot(letter))) {
      drives.SetLabel(letter, DosLabel(*systemLabel));
    }
  }
  drives.StartInWorkingDirectory(changerInA ? 'A' : '\0');
  return drives;
}

// The current drive is the one whose host directory holds the working
// directory most closely; its current directory is the rest of that path.
void Drives::StartInWorkingDirectory(char changing) {
  char buffer[PATH_MAX];
  if (getcwd(buffer, sizeof buffer) == nullptr) return;
  const std::string cwd{buffer};
  char best = '\0';
  std::size_t bestLength = 0;
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    // An image's paths are its own: "/" there is not the host's root.
    if (letter == changing || !IsMapped(letter) || !Files(letter)->HoldsHostPaths()) continue;
    char* real = realpath(HostRoot(letter).c_str(), nullptr);
    if (real == nullptr) continue;
    std::string root{real};
    std::free(real);
    const bool holds = root == "/" || cwd == root || cwd.rfind(root + "/", 0) == 0;
    if (holds && (best == '\0' || root.size() > bestLength)) {
      best = letter;
      bestLength = root == "/" ? 0 : root.size();
    }
  }
  if (best == '\0') return;
  SetCurrent(best, StartDirectory(best, std::string_view{cwd}.substr(bestLength)));
}

// The host path below the root of drive `letter` as DOS text, host names
// kept. A name holding '\' cannot be written in a DOS path, and DOS's limit
// counts the 8.3 names that "dir" shows, as ChangeDirectory does, never the
// host's long names: the directory stops at the deepest ancestor that can
// be written and whose short path fits.
std::string Drives::StartDirectory(char letter, std::string_view below) const {
  ResolvedPath path;
  path.drive = letter;
  path.files = Files(letter);
  std::string text;
  for (std::string_view part : Split(below, [](char c) { return c == '/'; })) {
    if (part.empty()) continue;
    if (part.find('\\') != std::string_view::npos) break;
    path.components.emplace_back(part);
    if (ShortDirectory(path).size() > kMaxDirectoryLength) break;
    if (!text.empty()) text += '\\';
    text += part;
  }
  return text;
}

}  // namespace mirnovet
