// The 8.3 names of a host directory's entries, as "dir" shows them and as
// DOS paths name them: valid 8.3 names in upper case, stable BASE~N.EXT
// aliases for every other name.
#pragma once

#include <cstdint>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files/file_system.h"
#include "platform/files/listed_names.h"

namespace mirnovet {

struct DirEntry {
  std::string shortBase;  // 1-8 characters, upper case
  std::string shortExt;   // 0-3 characters, upper case
  std::string hostName;
  bool isDirectory = false;
  std::uint64_t size = 0;
  std::time_t mtime = 0;
  std::optional<DosStamp> dosStamp;  // as the volume holds it, when it is a DOS one

  // "BASE.EXT", or "BASE" when the extension is empty.
  std::string ShortName() const;
};

// One entry of a directory as ReadDirectory gives it, 16 bytes: the host
// name lies NUL-ended in its listing's one block of names, the 8.3 name in
// place, NUL-padded, so that a directory of 100,000 entries is a few
// megabytes and no more. Sizes and times are looked up by whoever shows
// them, for the entries shown.
struct ListedEntry {
  std::uint32_t nameStart = 0;  // in the listing's names; no directory holds 4 GiB of them
  char base[8] = {};
  char ext[3] = {};
  bool isDirectory = false;

  std::string_view ShortBase() const { return {base, Filled(base, sizeof base)}; }
  std::string_view ShortExt() const { return {ext, Filled(ext, sizeof ext)}; }
  // "BASE.EXT", or "BASE" when the extension is empty.
  std::string ShortName() const;
  // Each part of the 8.3 name as one number that orders as the part does
  // (its bytes, the first the most significant, NUL-padded): sorting many
  // entries by name compares these rather than strings.
  std::uint64_t BaseKey() const { return KeyOf(base, sizeof base); }
  std::uint64_t ExtKey() const { return KeyOf(ext, sizeof ext); }
  // The order of (base, extension), by the keys.
  static bool ShortNameLess(const ListedEntry& a, const ListedEntry& b) {
    const std::uint64_t first = a.BaseKey();
    const std::uint64_t second = b.BaseKey();
    return first != second ? first < second : a.ExtKey() < b.ExtKey();
  }
  // `shortBase` of 8 characters at most, `shortExt` of 3.
  void SetShortName(std::string_view shortBase, std::string_view shortExt);

 private:
  static std::uint64_t KeyOf(const char* field, std::size_t width) {
    std::uint64_t key = 0;
    for (std::size_t i = 0; i < width; ++i) key = (key << 8) | static_cast<unsigned char>(field[i]);
    return key;
  }
  // The characters of a NUL-padded field: no 8.3 name holds a NUL.
  static std::size_t Filled(const char* field, std::size_t width) {
    std::size_t length = 0;
    while (length < width && field[length] != '\0') ++length;
    return length;
  }
};
static_assert(sizeof(ListedEntry) == 16);

// A directory's entries with their host names end to end in one block,
// each followed by a NUL: its own, or the names the file system read,
// shared, so that a large directory's names are held once.
class DirectoryListing {
 public:
  // Before any Add: names are looked for in `names` (every one NUL-ended,
  // those of the entries to come among them in the order they come), and
  // pointed at there rather than copied. Null changes nothing.
  // Room is made for an entry per name at once.
  void ShareNames(std::shared_ptr<const ListedNames> names);
  // Adds an entry named `hostName` (up to any NUL in it: no file's name
  // holds one); its name fields are set here.
  void Add(std::string_view hostName, ListedEntry entry);
  std::string_view HostName(const ListedEntry& entry) const { return HostNameText(entry); }
  // The host name, NUL-ended.
  const char* HostNameText(const ListedEntry& entry) const {
    return (shared_ != nullptr ? shared_->Added().data() : names_.data()) + entry.nameStart;
  }
  std::vector<ListedEntry>& entries() { return entries_; }
  const std::vector<ListedEntry>& entries() const { return entries_; }

 private:
  // Copies the names of the entries so far into a block of the listing's
  // own, and shares no more.
  void Unshare();

  std::string names_;
  std::shared_ptr<const ListedNames> shared_;
  std::size_t sharedAt_ = 0;  // where the next entry's name is looked for
  std::vector<ListedEntry> entries_;
};

// True when `name` is a DOS 8.3 name: 1-8 allowed characters, then optionally
// a dot and 1-3 allowed characters. Lower-case letters count as allowed;
// bytes of 128 and above do not (host names are UTF-8, not code page 437),
// unless `names` says they are a DOS volume's own.
enum class NameBytes : std::uint8_t { kHost, kDos };
bool IsValidShortName(std::string_view name, NameBytes names = NameBytes::kHost);

// Gives every entry its shortBase/shortExt from its hostName. Entries are
// taken in host byte order of their names, whatever order they come in, so
// the same set of names always gets the same aliases. A valid 8.3 name keeps
// its upper-cased self unless an earlier name (in byte order) already holds
// it; every other name gets BASE~N.EXT from its first allowed characters.
void AssignShortNames(std::vector<DirEntry>& entries, NameBytes names = NameBytes::kHost);
// The same for a listing, whose entries are put in that order.
void AssignShortNames(DirectoryListing& listing, NameBytes names = NameBytes::kHost);

// Reads the directory `dir` of `files` (on the host: one readdir pass,
// and a stat only where the directory does not tell an entry's kind).
// Dot-files are left out; a symbolic link that leads nowhere or loops is
// listed as a file, and an entry that cannot be looked at at all is left
// out. The result is in byte order of the names, short names assigned.
// nullopt when the directory cannot be read, with the reason's code in
// `error` when it is given.
std::optional<DirectoryListing> ReadDirectory(FileSystem& files, const std::string& dir,
                                              int* error = nullptr);

}  // namespace mirnovet
