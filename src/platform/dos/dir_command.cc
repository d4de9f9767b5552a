// The built-in "dir" command.
//
// Normal form (a sample; lines end with CR LF):
//
//    Volume in drive A is UTILS 2
//    Directory of  A:\DISKS
//
//   GAMES    ARC      12345   3-07-24   9:05p
//   OLD      ARC    <DIR>     1-15-24  12:00a
//           2 File(s)    123456789 bytes free
#include "platform/dos/dir_command.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <iterator>
#include <optional>

#include "platform/base/ascii_case.h"

namespace mirnovet {
namespace {

constexpr std::size_t kBaseWidth = 8;
constexpr std::size_t kExtWidth = 3;
constexpr std::size_t kLabelWidth = 11;
constexpr std::size_t kNamesPerWideLine = 5;
constexpr std::string_view kWideGap = "    ";
constexpr std::string_view kLineEnd = "\r\n";
// Columns 13-18 of a directory's line, where a file's size begins.
constexpr std::string_view kDirectoryColumns = " <DIR>";

// One part of a pattern as a field of `width` characters: '*' becomes '?'
// up to the end of the field, a shorter part is padded with blanks.
std::string PatternField(std::string_view part, std::size_t width) {
  std::string field;
  for (char c : part) {
    if (field.size() == width) break;
    if (c == '*') {
      field.resize(width, '?');
      break;
    }
    field += UpperAscii(c);
  }
  field.resize(width, ' ');
  return field;
}

bool FieldMatches(const std::string& pattern, std::string_view name) {
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    const char n = i < name.size() ? UpperAscii(name[i]) : ' ';
    if (pattern[i] != '?' && pattern[i] != n) return false;
  }
  return true;
}

bool IsDirectory(const ResolvedPath& path) {
  EntryInfo info;
  return path.files->LookUp(path.hostPath, info, FileSystem::Links::kFollow) == 0 &&
         info.kind == EntryKind::kDirectory;
}

bool HasWildcard(std::string_view text) {
  return text.find_first_of("*?") != text.npos;
}
bool IsSeparator(char c) {
  return c == '\\' || c == '/';
}

// Columns 1-12: the base and the extension, each padded to its width.
void AppendNameColumns(const ListedEntry& entry, std::string& out) {
  const std::size_t start = out.size();
  out.append(entry.ShortBase());
  out.resize(start + kBaseWidth, ' ');
  out += ' ';
  out.append(entry.ShortExt());
  out.resize(start + kBaseWidth + 1 + kExtWidth, ' ');
}

std::string NameColumns(const ListedEntry& entry) {
  std::string columns;
  AppendNameColumns(entry, columns);
  return columns;
}

// `value` right-aligned in `width` columns, padded with `pad`; a wider
// value takes the room it needs.
template <typename Integer>
void AppendNumber(std::string& out, Integer value, std::size_t width, char pad = ' ') {
  char digits[24];
  const char* end = std::to_chars(std::begin(digits), std::end(digits), value).ptr;
  const auto count = static_cast<std::size_t>(end - digits);
  if (count < width) out.append(width - count, pad);
  out.append(digits, count);
}

// The fields of a DOS stamp as they are stored, unchecked: DOS showed a
// month 13 as 13.
std::tm StampFields(DosStamp stamp) {
  std::tm fields{};
  fields.tm_year = 80 + (stamp.date >> 9);
  fields.tm_mon = ((stamp.date >> 5) & 0x0F) - 1;
  fields.tm_mday = stamp.date & 0x1F;
  fields.tm_hour = stamp.time >> 11;
  fields.tm_min = (stamp.time >> 5) & 0x3F;
  return fields;
}

// What the normal form shows of an entry beside its name: what it leads
// to, or a link to nothing itself, shown as an empty file. False when the
// entry is gone since the directory was read: it is left out.
bool LookAtListed(const ResolvedPath& directory, std::string_view hostName, EntryInfo& info) {
  const std::string path = JoinPath(directory.hostPath, hostName);
  if (directory.files->LookUp(path, info, FileSystem::Links::kFollow) == 0) return true;
  if (directory.files->LookUp(path, info, FileSystem::Links::kKeep) != 0) return false;
  info.size = 0;
  return true;
}

// Columns 13-40: size (or <DIR>), date MM-DD-YY and time HH:MMa/p. Written
// by hand, straight onto the listing: a listing has a line per archive, and
// this runs for every one.
void AppendDetailColumns(const ListedEntry& entry, const EntryInfo& info, std::string& line) {
  std::tm local{};
  if (info.dosStamp) {
    local = StampFields(*info.dosStamp);
  } else {
    localtime_r(&info.mtime, &local);
  }
  const int hour = local.tm_hour % 12 == 0 ? 12 : local.tm_hour % 12;
  if (entry.isDirectory) {
    line += kDirectoryColumns;
    line += "    ";
  } else {
    AppendNumber(line, info.size, 10);
  }
  line += "  ";
  AppendNumber(line, local.tm_mon + 1, 2);
  line += '-';
  AppendNumber(line, local.tm_mday, 2, '0');
  line += '-';
  AppendNumber(line, local.tm_year % 100, 2, '0');
  line += "  ";
  AppendNumber(line, hour, 2);
  line += ':';
  AppendNumber(line, local.tm_min, 2, '0');
  line += local.tm_hour < 12 ? 'a' : 'p';
}

void AppendLine(std::string& out, std::string_view line) {
  out.append(line);
  out.append(kLineEnd);
}

void AppendHeader(const Drives& drives, char drive, const std::string& directory,
                  std::string& out) {
  AppendLine(out, "");
  const std::optional<std::string> label = drives.Label(drive);
  std::string volume = " Volume in drive ";
  volume += drive;
  if (label) {
    volume += " is " + label->substr(0, kLabelWidth);
  } else {
    volume += " has no label";
  }
  AppendLine(out, volume);
  AppendLine(out, std::string(" Directory of  ") + drive + ":\\" + directory);
  AppendLine(out, "");
}

// In the order of the names, base first. A directory of many thousand
// archives is sorted once per listing, in place as indices of four bytes,
// and compares numbers rather than strings: a base of at most eight bytes,
// padded with zeros, is wholly its key, and so is an extension. Entries
// come in the order of their host names, most often the order wanted.
void SortByShortName(const std::vector<ListedEntry>& entries, std::vector<std::uint32_t>& order) {
  const auto less = [&entries](std::uint32_t a, std::uint32_t b) {
    return ListedEntry::ShortNameLess(entries[a], entries[b]);
  };
  if (!std::is_sorted(order.begin(), order.end(), less))
    std::sort(order.begin(), order.end(), less);
}

// The entries' lines; returns how many there are.
std::size_t AppendEntries(const ResolvedPath& directory, const DirectoryListing& listing,
                          const std::vector<std::uint32_t>& order, DirForm form, std::string& out,
                          const OutputSpill* spill) {
  const std::vector<ListedEntry>& entries = listing.entries();
  if (form != DirForm::kWide) {
    std::size_t lines = 0;
    for (const std::uint32_t index : order) {
      EntryInfo info;
      if (form == DirForm::kNormal &&
          !LookAtListed(directory, listing.HostName(entries[index]), info)) {
        continue;
      }
      AppendNameColumns(entries[index], out);
      if (form == DirForm::kNormal) {
        AppendDetailColumns(entries[index], info, out);
      } else if (entries[index].isDirectory) {
        out += kDirectoryColumns;
      }
      out.append(kLineEnd);
      OfferOutput(out, spill);
      ++lines;
    }
    return lines;
  }
  for (std::size_t i = 0; i < order.size(); i += kNamesPerWideLine) {
    std::string line;
    for (std::size_t j = i; j < std::min(order.size(), i + kNamesPerWideLine); ++j) {
      if (j != i) line += kWideGap;
      line += NameColumns(entries[order[j]]);
    }
    AppendLine(out, line);
    OfferOutput(out, spill);
  }
  return order.size();
}

void AppendSummary(std::size_t count, const ResolvedPath& directory, std::string& out) {
  const auto bytesFree =
      static_cast<unsigned long long>(directory.files->BytesFree(directory.hostPath).value_or(0));
  char line[96];
  std::snprintf(line, sizeof line, "%9zu File(s) %12llu bytes free", count, bytesFree);
  AppendLine(out, line);
}

// What a dir argument names: the directory to list (as a DOS path) and the
// pattern to match in it.
struct DirTarget {
  std::string directory;
  std::string pattern;
};

DirTarget SplitArgument(const Drives& drives, char drive, std::string_view argument) {
  std::string_view rest = argument;
  if (rest.size() >= 2 && rest[1] == ':') rest.remove_prefix(2);
  const std::string prefix = std::string(1, drive) + ":";
  if (rest.empty()) return {prefix, "*.*"};
  std::size_t cut = rest.size();
  while (cut > 0 && !IsSeparator(rest[cut - 1])) --cut;
  const std::string_view last = rest.substr(cut);
  if (last.empty()) return {prefix + std::string(rest), "*.*"};
  if (!HasWildcard(last)) {
    // A name that is a directory lists that directory.
    const std::optional<ResolvedPath> named = drives.Resolve(prefix + std::string(rest));
    if (named && IsDirectory(*named)) return {prefix + std::string(rest), "*.*"};
  }
  return {prefix + std::string(rest.substr(0, cut)), std::string(last)};
}

// The directory as "Directory of" shows it when it cannot be resolved.
std::string TypedDirectory(const Drives& drives, char drive, std::string_view dosDirectory) {
  std::string_view rest = dosDirectory.substr(2);
  std::string text;
  if (rest.empty() || !IsSeparator(rest.front())) text = drives.CurrentDirectory(drive);
  while (!rest.empty() && IsSeparator(rest.front())) rest.remove_prefix(1);
  while (!rest.empty() && IsSeparator(rest.back())) rest.remove_suffix(1);
  if (!text.empty() && !rest.empty()) text += '\\';
  return text.append(rest);
}

// One pattern of a list, its two parts filled out to their widths.
struct PatternFields {
  std::string base;
  std::string ext;
};

std::vector<PatternFields> SplitPatternList(std::string_view patterns) {
  std::vector<PatternFields> fields;
  for (;;) {
    const std::size_t semicolon = patterns.find(';');
    const std::string_view pattern = patterns.substr(0, semicolon);
    const std::size_t dot = pattern.find('.');
    const std::string_view ext = dot == pattern.npos ? "*" : pattern.substr(dot + 1);
    fields.push_back(
        {PatternField(pattern.substr(0, dot), kBaseWidth), PatternField(ext, kExtWidth)});
    if (semicolon == std::string_view::npos) return fields;
    patterns.remove_prefix(semicolon + 1);
  }
}

bool MatchesAny(const std::vector<PatternFields>& patterns, std::string_view shortBase,
                std::string_view shortExt) {
  for (const PatternFields& pattern : patterns) {
    if (FieldMatches(pattern.base, shortBase) && FieldMatches(pattern.ext, shortExt)) return true;
  }
  return false;
}

// What the screen says of a directory read only in part.
std::string DamagedDisk(std::string_view damage) {
  return std::string(kDamagedDisk).append(damage);
}

}  // namespace

bool MatchesPattern(std::string_view pattern, std::string_view shortBase,
                    std::string_view shortExt) {
  const std::size_t dot = pattern.find('.');
  const std::string_view basePart = pattern.substr(0, dot);
  const std::string_view extPart = dot == pattern.npos ? "*" : pattern.substr(dot + 1);
  return FieldMatches(PatternField(basePart, kBaseWidth), shortBase) &&
         FieldMatches(PatternField(extPart, kExtWidth), shortExt);
}

bool MatchesPattern(std::string_view pattern, const DirEntry& entry) {
  return MatchesPattern(pattern, entry.shortBase, entry.shortExt);
}

bool MatchesPatternList(std::string_view patterns, const DirEntry& entry) {
  return MatchesAny(SplitPatternList(patterns), entry.shortBase, entry.shortExt);
}

std::string RunDir(const Drives& drives, std::string_view argument, DirForm form, std::string& out,
                   const OutputSpill* spill, int* readError) {
  if (readError != nullptr) *readError = 0;
  const char drive = drives.DriveOf(argument);
  if (drive != '\0' && drives.IsEmpty(drive)) return std::string(kNotReadyReading) + drive;
  if (drive == '\0' || !drives.IsMapped(drive)) return std::string(kInvalidDrive);
  const DirTarget target = SplitArgument(drives, drive, argument);
  const std::optional<ResolvedPath> directory = drives.Resolve(target.directory);
  AppendHeader(
      drives, drive,
      directory ? directory->DosDirectory() : TypedDirectory(drives, drive, target.directory), out);
  if (!directory) return std::string(kFileNotFound);
  int unreadable = 0;
  // Only the normal form shows sizes and dates, which take a look at each
  // entry it shows, and at no other.
  std::optional<DirectoryListing> entries =
      ReadDirectory(*directory->files, directory->hostPath, &unreadable);
  // A directory that is there but cannot be read is no empty one: its
  // reason is the message, and no summary line follows.
  if (!entries) {
    if (unreadable == 0 || unreadable == ENOENT || unreadable == ENOTDIR) {
      return std::string(kFileNotFound);
    }
    if (readError != nullptr) *readError = unreadable;
    return DescribeFileError(unreadable);
  }

  // The patterns' fields are made once, not for every entry.
  const std::vector<PatternFields> patterns = SplitPatternList(target.pattern);
  const std::vector<ListedEntry>& listed = entries->entries();
  std::vector<std::uint32_t> matching;
  // Four bytes an entry at most, made once: a vector that doubles would
  // hold a large directory's twice for a moment.
  matching.reserve(listed.size());
  for (std::uint32_t index = 0; index < listed.size(); ++index) {
    if (MatchesAny(patterns, listed[index].ShortBase(), listed[index].ShortExt())) {
      matching.push_back(index);
    }
  }
  const std::string damage = directory->files->ListingDamage(directory->hostPath);
  if (matching.empty()) return damage.empty() ? std::string(kFileNotFound) : DamagedDisk(damage);
  SortByShortName(listed, matching);
  const std::size_t lines = AppendEntries(*directory, *entries, matching, form, out, spill);
  AppendSummary(lines, *directory, out);
  return damage.empty() ? "" : DamagedDisk(damage);
}

}  // namespace mirnovet
