// The protocol floor: per archive, exactly the file operations that a
// cataloguing run must do and nothing else. It lists the directory into
// temp0 and reads it back; then for each archive it walks the headers, puts
// the verbose listing into temp1 (replacing it), reads temp1 back, appends
// the catalogue lines to the catalogue file opened for appending, and closes
// it. No screen, no interpreter, no parsing beyond the fixed columns.
//
// Usage: mirnovet_protocol_floor [--replace=overwrite|unlink|truncate|rename]
//            [--walk=per-header|buffered] [--checks] [--least]
//            ARCHIVE_DIR TEMP_DIR CATALOGUE_FILE
//        mirnovet_protocol_floor --physical[=READERS] ARCHIVE_DIR CATALOGUE_FILE
// --physical is the floor of the work itself, with no protocol at all: the
// directory read once, each archive opened, its headers read 64 KiB at a
// time and closed, each catalogue line laid out straight from its header (no
// listing text, nothing parsed back) in one buffer that is written out a
// megabyte at a time. It is what batch mode is measured against. With
// READERS, that many threads share out the archives, so that as many reads
// are in flight at once; the lines are written in the same order.
// --least is the floor of the task itself rather than of one design: the
// headers walked 64 KiB at a time (a small archive in one read), a
// temporary file overwritten in place and cut only when its new text is
// shorter than the old, and read back until a read comes up short.
// --replace picks how a temporary file is replaced, the one choice here that
// the file system makes expensive or cheap (see bench/README.md); --walk
// whether each header gets its own pread (the default: the lister reads no
// byte of member data) or 64 KiB are read at a time; --checks adds the three
// looks the run takes for safety, to show what they cost: the archive's stat
// before it is opened (a FIFO or a device is never opened), its fstat once
// open (against a swap in between) and the catalogue's fstat once open
// (a catalogue deleted or replaced during the run is noticed).
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "arc_walk.h"

namespace {

enum class Replace { kTruncate, kUnlink, kRename, kOverwrite, kLeast };
Replace replaceMode = Replace::kOverwrite;
mirnovet::bench::Walk walk = mirnovet::bench::Walk::kPerHeader;
bool checks = false;
bool stopAtShortRead = false;

[[noreturn]] void Fail(const std::string& what) {
  std::perror(what.c_str());
  std::exit(1);
}

// Right-aligns `value` in `width` columns.
void AppendNumber(std::string& out, unsigned long value, int width) {
  char digits[24];
  int length = 0;
  do {
    digits[length++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  for (int i = length; i < width; ++i) out += ' ';
  while (length > 0) out += digits[--length];
}

void AppendTwoDigits(std::string& out, unsigned value) {
  out += static_cast<char>('0' + value / 10 % 10);
  out += static_cast<char>('0' + value % 10);
}

void AppendPadded(std::string& out, std::string_view text, std::size_t width) {
  out += text;
  for (std::size_t i = text.size(); i < width; ++i) out += ' ';
}

// Puts `text` into the file at `path` so that it holds exactly `text`.
void ReplaceFile(const std::string& path, const std::string& text) {
  const char* name = path.c_str();
  std::string staged;
  int fd = -1;
  switch (replaceMode) {
    case Replace::kTruncate:
      fd = ::open(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
      break;
    case Replace::kUnlink:
      ::unlink(name);
      fd = ::open(name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
      break;
    case Replace::kRename:
      staged = path + ".new";
      fd = ::open(staged.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
      break;
    case Replace::kOverwrite:
      fd = ::open(name, O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
      break;
    case Replace::kLeast:
      fd = ::open(name, O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
      break;
  }
  if (fd < 0) Fail(path);
  if (::write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) Fail(path);
  if (replaceMode == Replace::kOverwrite && ::ftruncate(fd, static_cast<off_t>(text.size())) != 0)
    Fail(path);
  if (replaceMode == Replace::kLeast) {
    // What this program last wrote there; a file it has not written yet is
    // cut once, whatever it held.
    static std::map<std::string, std::size_t> lengths;
    const auto known = lengths.find(path);
    if ((known == lengths.end() || text.size() < known->second) &&
        ::ftruncate(fd, static_cast<off_t>(text.size())) != 0)
      Fail(path);
    lengths[path] = text.size();
  }
  if (::close(fd) != 0) Fail(path);
  if (replaceMode == Replace::kRename && ::rename(staged.c_str(), name) != 0) Fail(path);
}

// A read buffer kept from file to file and never cleared: only what read()
// filled is looked at.
class ReadBuffer {
 public:
  // Reads the file at `path` whole; the view is valid until the next Read.
  std::string_view Read(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) Fail(path);
    std::size_t used = 0;
    for (;;) {
      if (used == capacity_) Grow(used);
      const ssize_t got = ::read(fd, data_.get() + used, capacity_ - used);
      if (got < 0) Fail(path);
      if (got == 0) break;
      used += static_cast<std::size_t>(got);
      if (stopAtShortRead && used < capacity_) break;
    }
    ::close(fd);
    return {data_.get(), used};
  }

 private:
  void Grow(std::size_t used) {
    const std::size_t larger = capacity_ == 0 ? 64 * 1024 : capacity_ * 2;
    auto grown = std::make_unique_for_overwrite<char[]>(larger);
    std::copy_n(data_.get(), used, grown.get());
    data_ = std::move(grown);
    capacity_ = larger;
  }

  std::unique_ptr<char[]> data_;
  std::size_t capacity_ = 0;
};

// Splits `text` into lines, dropping "\r\n" or "\n".
class Lines {
 public:
  explicit Lines(std::string_view text) : rest_(text) {}
  bool Next(std::string_view& line) {
    if (rest_.empty()) return false;
    const std::size_t end = rest_.find('\n');
    line = rest_.substr(0, end);
    rest_ = end == std::string_view::npos ? std::string_view() : rest_.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return true;
  }

 private:
  std::string_view rest_;
};

std::string_view Columns(std::string_view line, std::size_t first, std::size_t count) {
  if (line.size() < first) return {};
  return line.substr(first - 1, count);
}

std::string_view TrimTrailing(std::string_view text) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

struct Archive {
  std::string name;
  off_t size;
  time_t modified;
};

// The directory listing of the *.ARC files, in the dir layout the run reads.
std::string DirListing(const std::string& archiveDir) {
  DIR* dir = ::opendir(archiveDir.c_str());
  if (dir == nullptr) Fail(archiveDir);
  std::vector<Archive> archives;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name.size() < 5 || strcasecmp(entry->d_name + name.size() - 4, ".ARC") != 0) continue;
    struct stat status {};
    if (::fstatat(::dirfd(dir), entry->d_name, &status, 0) != 0) continue;
    archives.push_back({std::string(name), status.st_size, status.st_mtime});
  }
  ::closedir(dir);
  std::sort(archives.begin(), archives.end(),
            [](const Archive& a, const Archive& b) { return a.name < b.name; });
  std::string out = "\r\n Volume in drive A has no label\r\n Directory of  A:\\\r\n\r\n";
  for (const Archive& archive : archives) {
    const std::size_t dot = archive.name.rfind('.');
    AppendPadded(out, std::string_view(archive.name).substr(0, dot), 9);
    AppendPadded(out, std::string_view(archive.name).substr(dot + 1), 3);
    AppendNumber(out, static_cast<unsigned long>(archive.size), 10);
    tm local{};
    ::localtime_r(&archive.modified, &local);
    out += "  ";
    AppendNumber(out, static_cast<unsigned>(local.tm_mon + 1), 2);
    out += '-';
    AppendTwoDigits(out, static_cast<unsigned>(local.tm_mday));
    out += '-';
    AppendTwoDigits(out, static_cast<unsigned>(local.tm_year % 100));
    out += "  ";
    AppendNumber(out, static_cast<unsigned>(local.tm_hour % 12 == 0 ? 12 : local.tm_hour % 12), 2);
    out += ':';
    AppendTwoDigits(out, static_cast<unsigned>(local.tm_min));
    out += local.tm_hour < 12 ? "a\r\n" : "p\r\n";
  }
  AppendNumber(out, archives.size(), 9);
  out += " File(s)    1000000 bytes free\r\n";
  return out;
}

const char* MethodName(unsigned method) {
  if (method <= 2) return "Stored";
  if (method == 3) return "Packed";
  if (method == 4) return "Squeezed";
  if (method <= 8) return "Crunched";
  return method == 9 ? "Squashed" : "Unknown";
}

// The verbose listing of one archive in the lister's fixed columns.
void ArcListing(int fd, std::string_view shownName, std::string& out) {
  out.clear();
  out += "Archive:  ";
  out += shownName;
  out += "\r\nName          Length    Method    Size now  SF   Date      Time      CRC\r\n";
  out += "------------  --------  ----------  ------  ----  --------  --------  ----\r\n";
  unsigned long total = 0;
  const int members =
      mirnovet::bench::WalkArchive(fd, walk, [&](const mirnovet::bench::MemberHeader& m) {
        AppendPadded(out, m.name, 12);
        AppendNumber(out, m.original, 9);
        out += "  ";
        AppendPadded(out, MethodName(m.method), 10);
        AppendNumber(out, m.compressed, 7);
        out += "   ";
        // Members never grow in the benchmark corpora, so the savings are never negative.
        const unsigned long savings = m.original == 0 ? 0 : 100 - 100UL * m.compressed / m.original;
        AppendNumber(out, savings, 4);
        out += "%  ";
        AppendTwoDigits(out, (m.date >> 5) & 15u);
        out += '-';
        AppendTwoDigits(out, m.date & 31u);
        out += '-';
        AppendTwoDigits(out, (80 + (m.date >> 9)) % 100);
        out += "  ";
        AppendTwoDigits(out, m.time >> 11);
        out += ':';
        AppendTwoDigits(out, (m.time >> 5) & 63u);
        out += ':';
        AppendTwoDigits(out, (m.time & 31u) * 2);
        out += "  ";
        static const char kHex[] = "0123456789ABCDEF";
        for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(m.crc >> shift) & 15];
        out += "\r\n";
        total += m.original;
      });
  out += "----  --------\r\nTotal ";
  AppendNumber(out, static_cast<unsigned long>(members), 5);
  AppendNumber(out, total, 9);
  out += "\r\n";
}

// Appends the catalogue line of each member of the archive open on `fd`,
// laid out from its header in the columns the lister's listing gives.
void DirectLines(int fd, std::string_view archive, std::string_view volume, std::string& out) {
  mirnovet::bench::WalkArchive(
      fd, mirnovet::bench::Walk::kBuffered, [&](const mirnovet::bench::MemberHeader& m) {
        AppendPadded(out, m.name, 12);
        out += ", ";
        out += archive;
        out += ", ";
        out += volume;
        out += ", ";
        AppendNumber(out, m.original, 9);
        out += ", ";
        AppendNumber(out, m.compressed, 7);
        out += ", ";
        const unsigned long savings = m.original == 0 ? 0 : 100 - 100UL * m.compressed / m.original;
        AppendNumber(out, savings, 4);
        out += ", ";
        AppendTwoDigits(out, (m.date >> 5) & 15u);
        out += '-';
        AppendTwoDigits(out, m.date & 31u);
        out += '-';
        AppendTwoDigits(out, (80 + (m.date >> 9)) % 100);
        out += ", ";
        AppendTwoDigits(out, m.time >> 11);
        out += ':';
        AppendTwoDigits(out, (m.time >> 5) & 63u);
        out += ':';
        AppendTwoDigits(out, (m.time & 31u) * 2);
        out += "\r\n";
      });
}

// Appends one catalogue line per entry between the markers of `listing`.
void CatalogueLines(std::string_view listing, std::string_view archive, std::string_view volume,
                    std::string& out) {
  out.clear();
  Lines lines(listing);
  std::string_view line;
  while (lines.Next(line) && Columns(line, 1, 8) != "--------") {
  }
  while (lines.Next(line) && Columns(line, 1, 4) != "----") {
    const std::string_view fields[] = {Columns(line, 1, 12),
                                       archive,
                                       volume,
                                       Columns(line, 13, 9),
                                       Columns(line, 34, 7),
                                       Columns(line, 44, 4),
                                       Columns(line, 51, 8),
                                       Columns(line, 61, 8)};
    for (std::size_t i = 0; i < std::size(fields); ++i) {
      if (i != 0) out += ", ";
      out += fields[i];
    }
    out += "\r\n";
  }
}

void AppendToCatalogue(const std::string& path, const std::string& lines) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) Fail(path);
  struct stat info {};
  if (checks && ::fstat(fd, &info) != 0) Fail(path);
  if (!lines.empty() &&
      ::write(fd, lines.data(), lines.size()) != static_cast<ssize_t>(lines.size()))
    Fail(path);
  if (::close(fd) != 0) Fail(path);
}

// Takes one "--replace=MODE", "--walk=MODE", "--checks" or "--least"; false for anything else.
bool ParseOption(std::string_view argument) {
  using mirnovet::bench::Walk;
  if (argument == "--replace=truncate")
    replaceMode = Replace::kTruncate;
  else if (argument == "--replace=unlink")
    replaceMode = Replace::kUnlink;
  else if (argument == "--replace=rename")
    replaceMode = Replace::kRename;
  else if (argument == "--replace=overwrite")
    replaceMode = Replace::kOverwrite;
  else if (argument == "--walk=buffered")
    walk = Walk::kBuffered;
  else if (argument == "--walk=per-header")
    walk = Walk::kPerHeader;
  else if (argument == "--checks")
    checks = true;
  else if (argument == "--least") {
    replaceMode = Replace::kLeast;
    walk = Walk::kBuffered;
    stopAtShortRead = true;
  } else
    return false;
  return true;
}

// The names of the *.ARC files of `archiveDir` in byte order.
std::vector<std::string> ArchiveNames(const std::string& archiveDir) {
  DIR* dir = ::opendir(archiveDir.c_str());
  if (dir == nullptr) Fail(archiveDir);
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name.size() < 5 || strcasecmp(entry->d_name + name.size() - 4, ".ARC") != 0) continue;
    names.emplace_back(name);
  }
  ::closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

void WriteOut(int out, const std::string& catalogue, const std::string& buffer) {
  if (!buffer.empty() &&
      ::write(out, buffer.data(), buffer.size()) != static_cast<ssize_t>(buffer.size()))
    Fail(catalogue);
}

// The lines of the archive `name` of `dirFd`, appended to `out`.
void ArchiveLines(int dirFd, const std::string& name, std::string& out) {
  const int fd = ::openat(dirFd, name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) Fail(name);
  const std::size_t dot = name.rfind('.');
  DirectLines(fd, std::string_view(name).substr(0, dot), " no label", out);
  ::close(fd);
}

int PhysicalFloor(const std::string& archiveDir, const std::string& catalogue) {
  constexpr std::size_t kWriteAt = std::size_t{1} << 20;
  const int out = ::open(catalogue.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (out < 0) Fail(catalogue);
  const int dirFd = ::open(archiveDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd < 0) Fail(archiveDir);
  std::string buffer;
  long archives = 0;
  for (const std::string& name : ArchiveNames(archiveDir)) {
    ArchiveLines(dirFd, name, buffer);
    if (buffer.size() >= kWriteAt) {
      WriteOut(out, catalogue, buffer);
      buffer.clear();
    }
    ++archives;
  }
  WriteOut(out, catalogue, buffer);
  if (::close(out) != 0) Fail(catalogue);
  std::printf("%ld archives\n", archives);
  return 0;
}

// The same with `readers` threads, each taking the next archive in turn
// into its own slot of lines; the slots are written in order once a batch
// of them is done.
int ParallelPhysicalFloor(const std::string& archiveDir, const std::string& catalogue,
                          unsigned readers) {
  constexpr std::size_t kBatch = 4096;
  const int out = ::open(catalogue.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (out < 0) Fail(catalogue);
  const int dirFd = ::open(archiveDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd < 0) Fail(archiveDir);
  const std::vector<std::string> names = ArchiveNames(archiveDir);
  std::vector<std::string> slots(std::min(kBatch, names.size()));
  std::string buffer;
  for (std::size_t first = 0; first < names.size(); first += kBatch) {
    const std::size_t count = std::min(kBatch, names.size() - first);
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < readers; ++t) {
      threads.emplace_back([&] {
        for (std::size_t i; (i = next++) < count;) {
          slots[i].clear();
          ArchiveLines(dirFd, names[first + i], slots[i]);
        }
      });
    }
    for (std::thread& thread : threads) thread.join();
    buffer.clear();
    for (std::size_t i = 0; i < count; ++i) buffer += slots[i];
    WriteOut(out, catalogue, buffer);
  }
  if (::close(out) != 0) Fail(catalogue);
  std::printf("%zu archives\n", names.size());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string_view(argv[1]) == "--physical")
    return PhysicalFloor(argv[2], argv[3]);
  if (argc == 4 && std::string_view(argv[1]).starts_with("--physical=")) {
    const int readers = std::atoi(argv[1] + std::strlen("--physical="));
    if (readers > 0) return ParallelPhysicalFloor(argv[2], argv[3], static_cast<unsigned>(readers));
  }
  int first = 1;
  while (first < argc && std::string_view(argv[first]).substr(0, 2) == "--") {
    if (!ParseOption(argv[first])) argc = 0;  // falls into the usage message
    ++first;
  }
  if (argc - first != 3) {
    std::fprintf(stderr,
                 "usage: %s [--replace=overwrite|unlink|truncate|rename] "
                 "[--walk=per-header|buffered] [--checks] [--least] ARCHIVE_DIR TEMP_DIR "
                 "CATALOGUE_FILE\n",
                 argv[0]);
    return 2;
  }
  const std::string archiveDir = argv[first];
  const std::string temp0 = std::string(argv[first + 1]) + "/temp0.$$$";
  const std::string temp1 = std::string(argv[first + 1]) + "/temp1.$$$";
  const std::string catalogue = argv[first + 2];

  ReadBuffer directoryBuffer, listingBuffer;
  ReplaceFile(temp0, DirListing(archiveDir));
  Lines dirLines(directoryBuffer.Read(temp0));
  std::string_view line;
  std::string volume;
  for (int i = 1; i <= 4 && dirLines.Next(line); ++i) {
    if (i == 2) volume = TrimTrailing(Columns(line, 23, 11));
  }

  std::string listing, catalogueLines, path;
  long archives = 0;
  while (dirLines.Next(line) && Columns(line, 11, 7) != "File(s)") {
    const std::string_view name = TrimTrailing(Columns(line, 1, 8));
    const std::string_view extension = TrimTrailing(Columns(line, 10, 3));
    path.assign(archiveDir).append("/").append(name).append(".").append(extension);
    struct stat info {};
    if (checks && (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))) Fail(path);
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) Fail(path);
    if (checks && ::fstat(fd, &info) != 0) Fail(path);
    ArcListing(fd, path, listing);
    ::close(fd);
    ReplaceFile(temp1, listing);
    CatalogueLines(listingBuffer.Read(temp1), name, volume, catalogueLines);
    AppendToCatalogue(catalogue, catalogueLines);
    ++archives;
  }
  ::unlink(temp0.c_str());
  ::unlink(temp1.c_str());
  std::printf("%ld archives\n", archives);
  return 0;
}
