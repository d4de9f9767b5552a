// The 8.3 names of a directory's entries and the reading of a directory
// into entries.
#include "platform/short_names.h"

#include <algorithm>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "platform/ascii_case.h"

namespace mirnovet {
namespace {

constexpr std::size_t kBaseLength = 8;
constexpr std::size_t kExtLength = 3;
// An alias keeps at most this many characters of the name before "~N".
constexpr std::size_t kAliasStemLength = 6;

bool IsAllowedCharacter(unsigned char c) {
  if (c < 33 || c >= 127) return false;  // controls, blank, DEL and non-ASCII
  static constexpr std::string_view kForbidden = "\"*+,./:;<=>?[\\]|";
  return kForbidden.find(static_cast<char>(c)) == std::string_view::npos;
}

std::string UpperAllowed(std::string_view text, std::size_t limit) {
  std::string result;
  for (char c : text) {
    if (result.size() == limit) break;
    if (IsAllowedCharacter(static_cast<unsigned char>(c))) result += UpperAscii(c);
  }
  return result;
}

std::string Joined(std::string_view base, std::string_view ext) {
  std::string name{base};
  if (!ext.empty()) name.append(".").append(ext);
  return name;
}

// The stem and extension an alias is made from: the allowed characters
// before the last dot and after it.
std::pair<std::string, std::string> AliasParts(std::string_view hostName) {
  const std::size_t dot = hostName.rfind('.');
  if (dot == std::string_view::npos || dot == 0) {
    return {UpperAllowed(hostName, kAliasStemLength), ""};
  }
  std::string stem = UpperAllowed(hostName.substr(0, dot), kAliasStemLength);
  if (stem.empty()) stem = "_";
  return {stem, UpperAllowed(hostName.substr(dot + 1), kExtLength)};
}

// Hands out BASE~N.EXT names; the next N to try is kept per stem and
// extension, so a directory with thousands of similar names stays O(n).
class AliasMaker {
 public:
  explicit AliasMaker(std::unordered_set<std::string>& taken) : taken_(taken) {}

  void Assign(DirEntry& entry) {
    auto [stem, ext] = AliasParts(entry.hostName);
    if (stem.empty()) stem = "_";
    unsigned& next = nextNumber_[Joined(stem, ext)];
    for (;;) {
      const std::string number = "~" + std::to_string(++next);
      std::string base = stem.substr(0, std::min(stem.size(), kBaseLength - number.size()));
      base += number;
      if (taken_.insert(Joined(base, ext)).second) {
        entry.shortBase = std::move(base);
        entry.shortExt = ext;
        return;
      }
    }
  }

 private:
  std::unordered_set<std::string>& taken_;
  std::unordered_map<std::string, unsigned> nextNumber_;
};

}  // namespace

std::string DirEntry::ShortName() const {
  return Joined(shortBase, shortExt);
}

bool IsValidShortName(std::string_view name) {
  const std::size_t dot = name.find('.');
  const std::string_view base = name.substr(0, dot);
  const std::string_view ext =
      dot == std::string_view::npos ? std::string_view{} : name.substr(dot + 1);
  if (base.empty() || base.size() > kBaseLength || ext.size() > kExtLength) return false;
  if (dot != std::string_view::npos && ext.empty()) return false;  // "NAME." is not a name
  auto allowed = [](char c) { return IsAllowedCharacter(static_cast<unsigned char>(c)); };
  return std::all_of(base.begin(), base.end(), allowed) &&
         std::all_of(ext.begin(), ext.end(), allowed);
}

void AssignShortNames(std::vector<DirEntry>& entries) {
  std::sort(entries.begin(), entries.end(),
            [](const DirEntry& a, const DirEntry& b) { return a.hostName < b.hostName; });
  std::unordered_set<std::string> taken;
  taken.reserve(entries.size() * 2);
  std::vector<DirEntry*> needAlias;
  // Valid names are placed first, so an alias never takes a real name's place.
  for (DirEntry& entry : entries) {
    if (IsValidShortName(entry.hostName)) {
      std::string upper = UpperAscii(entry.hostName);
      if (taken.insert(upper).second) {
        const std::size_t dot = upper.find('.');
        entry.shortBase = upper.substr(0, dot);
        entry.shortExt = dot == std::string::npos ? "" : upper.substr(dot + 1);
        continue;
      }
    }
    needAlias.push_back(&entry);
  }
  AliasMaker maker{taken};
  for (DirEntry* entry : needAlias) maker.Assign(*entry);
}

std::optional<std::vector<DirEntry>> ReadDirectory(FileSystem& files, const std::string& dir,
                                                   int* error) {
  std::vector<DirectoryItem> items;
  if (const int failure = files.ListDirectory(dir, items); failure != 0) {
    if (error != nullptr) *error = failure;
    return std::nullopt;
  }
  std::vector<DirEntry> entries;
  entries.reserve(items.size());
  for (DirectoryItem& item : items) {
    if (item.name.starts_with('.')) continue;  // dot-files are hidden
    DirEntry entry;
    entry.hostName = std::move(item.name);
    entry.isDirectory = item.info.kind == EntryKind::kDirectory;
    // A symbolic link that leads nowhere, or round in a loop, is listed as
    // the empty file it looks like, so that whoever opens it hears why not.
    const bool brokenLink = item.info.kind == EntryKind::kSymbolicLink;
    entry.size = entry.isDirectory || brokenLink ? 0 : item.info.size;
    entry.mtime = item.info.mtime;
    entries.push_back(std::move(entry));
  }
  // The listing goes before the names are given out, so that a directory
  // of many entries is held twice over only while it is converted.
  std::vector<DirectoryItem>().swap(items);
  AssignShortNames(entries);
  return entries;
}

}  // namespace mirnovet
