// The 8.3 names of a directory's entries and the reading of a directory
// into entries.
#include "platform/files/short_names.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "platform/base/ascii_case.h"
#include "platform/base/name_order_key.h"

namespace mirnovet {
namespace {

constexpr std::size_t kBaseLength = 8;
constexpr std::size_t kExtLength = 3;
// An alias keeps at most this many characters of the name before "~N".
constexpr std::size_t kAliasStemLength = 6;

bool IsAllowedCharacter(unsigned char c, NameBytes names = NameBytes::kHost) {
  if (c >= 128) return names == NameBytes::kDos;  // code page 437 letters on a DOS volume
  if (c < 33 || c == 127) return false;           // controls, blank and DEL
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

// The 8.3 names held: the real names of a directory's entries, found by
// binary search among the entries themselves, so that a directory of many
// entries costs four bytes for each, and the aliases handed out.
class TakenNames {
 public:
  using Name = std::pair<std::string_view, std::string_view>;

  // `holders` are the indices of the entries that hold their real name,
  // sorted by it.
  TakenNames(const std::vector<ListedEntry>& entries, std::vector<std::uint32_t> holders)
      : entries_(entries), holders_(std::move(holders)) {}

  static Name NameOf(const ListedEntry& entry) { return {entry.ShortBase(), entry.ShortExt()}; }

  // Takes BASE.EXT for an alias: false when it is held already.
  bool Take(const std::string& base, const std::string& ext) {
    const Name name(base, ext);
    const auto held = std::lower_bound(
        holders_.begin(), holders_.end(), name,
        [&](std::uint32_t index, const Name& n) { return NameOf(entries_[index]) < n; });
    if (held != holders_.end() && NameOf(entries_[*held]) == name) return false;
    return aliases_.insert(Joined(base, ext)).second;
  }

 private:
  const std::vector<ListedEntry>& entries_;
  std::vector<std::uint32_t> holders_;
  std::unordered_set<std::string> aliases_;
};

// Hands out BASE~N.EXT names; the next N to try is kept per stem and
// extension, so a directory with thousands of similar names stays O(n).
class AliasMaker {
 public:
  explicit AliasMaker(TakenNames& taken) : taken_(taken) {}

  void Assign(ListedEntry& entry, std::string_view hostName) {
    auto [stem, ext] = AliasParts(hostName);
    if (stem.empty()) stem = "_";
    unsigned& next = nextNumber_[Joined(stem, ext)];
    for (;;) {
      const std::string number = "~" + std::to_string(++next);
      std::string base = stem.substr(0, std::min(stem.size(), kBaseLength - number.size()));
      base += number;
      if (taken_.Take(base, ext)) {
        entry.SetShortName(base, ext);
        return;
      }
    }
  }

 private:
  TakenNames& taken_;
  std::unordered_map<std::string, unsigned> nextNumber_;
};

}  // namespace

std::string DirEntry::ShortName() const {
  return Joined(shortBase, shortExt);
}

std::string ListedEntry::ShortName() const {
  return Joined(ShortBase(), ShortExt());
}

void ListedEntry::SetShortName(std::string_view shortBase, std::string_view shortExt) {
  std::fill(std::begin(base), std::end(base), '\0');
  std::fill(std::begin(ext), std::end(ext), '\0');
  shortBase.copy(base, sizeof base);
  shortExt.copy(ext, sizeof ext);
}

void DirectoryListing::Add(std::string_view hostName, ListedEntry entry) {
  if (shared_ != nullptr) {
    const std::string_view text = shared_->Added();
    while (sharedAt_ < text.size()) {
      const std::size_t start = sharedAt_;
      const std::string_view name(text.data() + start);
      sharedAt_ += name.size() + 1;
      if (name == hostName) {
        entry.nameStart = static_cast<std::uint32_t>(start);
        entries_.push_back(entry);
        return;
      }
    }
    Unshare();  // a name the block does not hold: it was not this listing's
  }
  entry.nameStart = static_cast<std::uint32_t>(names_.size());
  names_.append(hostName.substr(0, hostName.find('\0')));
  names_.push_back('\0');
  entries_.push_back(entry);
}

// A vector that doubles as it grows would hold a large directory's
// entries twice over for a moment, and leave the heap the larger.
void DirectoryListing::ShareNames(std::shared_ptr<const ListedNames> names) {
  shared_ = std::move(names);
  if (shared_ == nullptr) return;
  const std::string_view text = shared_->Added();
  entries_.reserve(static_cast<std::size_t>(std::count(text.begin(), text.end(), '\0')));
}

void DirectoryListing::Unshare() {
  std::string own;
  for (ListedEntry& entry : entries_) {
    const char* name = HostNameText(entry);
    entry.nameStart = static_cast<std::uint32_t>(own.size());
    own.append(name);
    own.push_back('\0');
  }
  names_ = std::move(own);
  shared_ = nullptr;
}

bool IsValidShortName(std::string_view name, NameBytes names) {
  const std::size_t dot = name.find('.');
  const std::string_view base = name.substr(0, dot);
  const std::string_view ext =
      dot == std::string_view::npos ? std::string_view{} : name.substr(dot + 1);
  if (base.empty() || base.size() > kBaseLength || ext.size() > kExtLength) return false;
  if (dot != std::string_view::npos && ext.empty()) return false;  // "NAME." is not a name
  auto allowed = [names](char c) {
    return IsAllowedCharacter(static_cast<unsigned char>(c), names);
  };
  return std::all_of(base.begin(), base.end(), allowed) &&
         std::all_of(ext.begin(), ext.end(), allowed);
}

namespace {

// Into byte order of the host names. The order is found on keys and
// indices, and each entry is then moved once into its place, in place:
// sorting the entries themselves moves three strings per step, and a copy
// of the entries would hold a large directory twice.
void SortByHostName(std::vector<DirEntry>& entries) {
  struct Keyed {
    std::uint64_t key;
    std::uint32_t index;
  };
  std::vector<Keyed> keyed;
  keyed.reserve(entries.size());
  for (std::uint32_t index = 0; index < entries.size(); ++index) {
    keyed.push_back({NameOrderKey(entries[index].hostName), index});
  }
  std::sort(keyed.begin(), keyed.end(), [&entries](const Keyed& a, const Keyed& b) {
    if (a.key != b.key) return a.key < b.key;
    const int names = entries[a.index].hostName.compare(entries[b.index].hostName);
    return names != 0 ? names < 0 : a.index < b.index;
  });
  // Position i takes the entry at keyed[i].index; each cycle of that
  // permutation is followed once, and a placed position points at itself.
  for (std::uint32_t start = 0; start < keyed.size(); ++start) {
    if (keyed[start].index == start) continue;
    DirEntry held = std::move(entries[start]);
    std::uint32_t at = start;
    while (keyed[at].index != start) {
      const std::uint32_t from = keyed[at].index;
      entries[at] = std::move(entries[from]);
      keyed[at].index = at;
      at = from;
    }
    entries[at] = std::move(held);
    keyed[at].index = at;
  }
}

// A listing's entries in byte order of their host names; entries of the
// same name keep the order they were added in. The entries are small and
// sorted where they stand, so that no second copy of them is made.
void SortByHostName(DirectoryListing& listing) {
  std::vector<ListedEntry>& entries = listing.entries();
  std::sort(entries.begin(), entries.end(), [&listing](const ListedEntry& a, const ListedEntry& b) {
    // Compared where they lie, up to their NULs: a view would first
    // measure the name on every step. No name holds a NUL, so the order
    // is the views' order.
    const int names = std::strcmp(listing.HostNameText(a), listing.HostNameText(b));
    return names != 0 ? names < 0 : a.nameStart < b.nameStart;
  });
}

}  // namespace

void AssignShortNames(DirectoryListing& listing, NameBytes names) {
  SortByHostName(listing);
  std::vector<ListedEntry>& entries = listing.entries();
  // Valid names are placed first, so an alias never takes a real name's
  // place.
  std::vector<std::uint32_t> holders;
  for (std::uint32_t index = 0; index < entries.size(); ++index) {
    ListedEntry& entry = entries[index];
    entry.SetShortName("", "");
    const std::string_view hostName = listing.HostName(entry);
    if (!IsValidShortName(hostName, names)) continue;
    const std::string upper = UpperAscii(hostName);
    const std::size_t dot = upper.find('.');
    entry.SetShortName(std::string_view(upper).substr(0, dot),
                       dot == std::string::npos ? "" : std::string_view(upper).substr(dot + 1));
    holders.push_back(index);
  }
  // Of the names equal but for case, the first in byte order keeps the
  // name (the sort is stable, and the indices are in byte order); the
  // others get aliases.
  // Host names in byte order are most often in the order of their 8.3
  // names already, and are then left as they are.
  const auto shortNameLess = [&](std::uint32_t a, std::uint32_t b) {
    return ListedEntry::ShortNameLess(entries[a], entries[b]);
  };
  if (!std::is_sorted(holders.begin(), holders.end(), shortNameLess)) {
    std::stable_sort(holders.begin(), holders.end(), shortNameLess);
  }
  std::vector<std::uint32_t> unique;
  unique.reserve(holders.size());
  for (const std::uint32_t index : holders) {
    if (!unique.empty() &&
        TakenNames::NameOf(entries[unique.back()]) == TakenNames::NameOf(entries[index])) {
      entries[index].SetShortName("", "");
    } else {
      unique.push_back(index);
    }
  }
  std::vector<std::uint32_t>().swap(holders);
  // Aliases are handed out in byte order of the names that need them.
  TakenNames taken(entries, std::move(unique));
  AliasMaker maker{taken};
  for (ListedEntry& entry : entries) {
    if (entry.ShortBase().empty()) maker.Assign(entry, listing.HostName(entry));
  }
}

// The entries of a vector are named as those of a listing of the same
// names, in the same order.
void AssignShortNames(std::vector<DirEntry>& entries, NameBytes names) {
  SortByHostName(entries);
  DirectoryListing listing;
  for (const DirEntry& entry : entries) listing.Add(entry.hostName, {});
  AssignShortNames(listing, names);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const ListedEntry& named = listing.entries()[i];
    entries[i].shortBase = named.ShortBase();
    entries[i].shortExt = named.ShortExt();
  }
}

std::optional<DirectoryListing> ReadDirectory(FileSystem& files, const std::string& dir,
                                              int* error) {
  DirectoryListing listing;
  bool asked = false;
  const int failure = files.ForEachEntry(
      dir,
      [&](DirectoryItem&& item) {
        // The file system has read the names by the time it hands on the first
        // entry, and may keep them: the listing then points into them.
        if (!asked) {
          asked = true;
          listing.ShareNames(files.ListedNamesOf(dir));
        }
        if (item.name.starts_with('.')) return;  // dot-files are hidden
        // A symbolic link that leads nowhere, or round in a loop, is listed as
        // the file it looks like, so that whoever opens it hears why not.
        ListedEntry entry;
        entry.isDirectory = item.info.kind == EntryKind::kDirectory;
        listing.Add(item.name, entry);
      },
      EntryDetail::kKindsOnly);
  if (failure != 0) {
    if (error != nullptr) *error = failure;
    return std::nullopt;
  }
  AssignShortNames(listing, files.ListsDosNames() ? NameBytes::kDos : NameBytes::kHost);
  return listing;
}

}  // namespace mirnovet
