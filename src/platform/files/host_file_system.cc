// The host's files behind the FileSystem interface: the POSIX calls the
// drives, the interpreter and the catalogue made themselves before.
#include "platform/files/host_file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/files/listed_names.h"
#include "platform/files/read_ahead.h"
#include "platform/files/volume_label.h"

namespace mirnovet {
namespace {

EntryKind KindOf(mode_t mode) {
  if (S_ISREG(mode)) return EntryKind::kRegular;
  if (S_ISDIR(mode)) return EntryKind::kDirectory;
  if (S_ISLNK(mode)) return EntryKind::kSymbolicLink;
  if (S_ISFIFO(mode)) return EntryKind::kFifo;
  if (S_ISCHR(mode) || S_ISBLK(mode)) return EntryKind::kDevice;
  return EntryKind::kOther;
}

EntryInfo InfoOf(const struct stat& status) {
  EntryInfo info;
  info.kind = KindOf(status.st_mode);
  info.size = static_cast<std::uint64_t>(status.st_size);
  info.mtime = status.st_mtim.tv_sec;
  info.modified =
      static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1'000'000'000 + status.st_mtim.tv_nsec;
  info.device = status.st_dev;
  info.inode = status.st_ino;
  info.links = status.st_nlink;
  info.permissions = status.st_mode & 01777;
  info.owner = status.st_uid;
  return info;
}

// The same from statx, which also gives the birth time where the file
// system keeps one.
EntryInfo InfoOf(const struct statx& status) {
  EntryInfo info;
  const mode_t mode = status.stx_mode;
  info.kind = KindOf(mode);
  info.size = status.stx_size;
  info.mtime = status.stx_mtime.tv_sec;
  info.modified =
      static_cast<std::int64_t>(status.stx_mtime.tv_sec) * 1'000'000'000 + status.stx_mtime.tv_nsec;
  info.device = ::makedev(status.stx_dev_major, status.stx_dev_minor);
  info.inode = status.stx_ino;
  info.links = status.stx_nlink;
  info.permissions = mode & 01777;
  info.owner = status.stx_uid;
  if ((status.stx_mask & STATX_BTIME) != 0) {
    info.born = static_cast<std::int64_t>(status.stx_btime.tv_sec) * 1'000'000'000 +
                status.stx_btime.tv_nsec;
  }
  return info;
}

// The kind that a directory entry's type tells without a look; none for
// a link (what it leads to is what counts) or where the file system gives
// no type.
std::optional<EntryKind> KindOfType(unsigned char type) {
  switch (type) {
    case DT_REG:
      return EntryKind::kRegular;
    case DT_DIR:
      return EntryKind::kDirectory;
    case DT_FIFO:
      return EntryKind::kFifo;
    case DT_CHR:
    case DT_BLK:
      return EntryKind::kDevice;
    case DT_SOCK:
      return EntryKind::kOther;
    default:
      break;
  }
  return std::nullopt;
}

// Looks at the entry `name` of `dirFd`, or through it where it is a link
// to nothing. False when it cannot: `failure` is 0 when the entry has gone
// since it was listed, else why the directory cannot be listed (a
// directory that may be read but not searched, mode 744, shows names
// whose files cannot be reached).
bool LookAtEntry(int dirFd, const char* name, struct stat& status, int& failure) {
  if (::fstatat(dirFd, name, &status, 0) == 0 ||
      ::fstatat(dirFd, name, &status, AT_SYMLINK_NOFOLLOW) == 0) {
    return true;
  }
  failure = errno == ENOENT ? 0 : errno;
  return false;
}

// What a listing tells of its entries, as `detail` asks: each looked at,
// or only those whose kind the directory does not give. One look is taken
// all the same, since only a look tells whether the directory may be
// searched, and one that succeeds tells it for every entry.
class EntryLooks {
 public:
  EntryLooks(int dirFd, EntryDetail detail) : dirFd_(dirFd), detail_(detail) {}

  // What the entry `name` of directory type `type` is. False when it is
  // left out: `failure` then says why the listing must stop, or is 0.
  bool Look(const char* name, unsigned char type, EntryInfo& info, int& failure) {
    if (detail_ == EntryDetail::kKindsOnly && searchable_) {
      if (const std::optional<EntryKind> kind = KindOfType(type)) {
        info = EntryInfo{};
        info.kind = *kind;
        return true;
      }
    }
    struct stat status {};
    if (!LookAtEntry(dirFd_, name, status, failure)) return false;
    searchable_ = true;
    info = InfoOf(status);
    return true;
  }

 private:
  int dirFd_;
  EntryDetail detail_;
  bool searchable_ = false;
};

int OpenRetrying(int dirFd, const char* path, int flags, mode_t mode = 0) {
  int fd;
  do {
    fd = ::openat(dirFd, path, flags, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

std::string_view WithoutTrailingSlashes(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  return path;
}

// A listing of the directory open as `dirFd`, read from its start.
DIR* OpenListing(int dirFd) {
  const int fd = OpenRetrying(dirFd, ".", O_RDONLY | O_NONBLOCK | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  DIR* dir = ::fdopendir(fd);
  if (dir == nullptr) {
    const int error = errno;
    ::close(fd);
    errno = error;
  }
  return dir;
}

// Where a path is reached from: a directory kept open and the last name in
// it, or (AT_FDCWD) the whole path walked from the root.
struct Place {
  int dirFd = AT_FDCWD;
  const char* name = nullptr;
};

// The directories a hold keeps open, found by their paths. A run reaches
// its files in two or three directories; a path in any other is walked as
// before once these are taken.
class HeldDirectories {
 public:
  static constexpr std::size_t kHeld = 8;

  struct Directory {
    std::string path;
    int fd = -1;
    bool listed = false;
    // As the last listing in the hold found them; shared with the readers
    // that read them ahead.
    std::shared_ptr<const ListedNames> regularFiles;
    // Every name that listing read, in the directory's order.
    std::shared_ptr<const ListedNames> names;
  };

  ~HeldDirectories() { Release(); }

  void Begin() { ++holds_; }
  void End() {
    if (holds_ > 0 && --holds_ == 0) Release();
  }
  bool Holding() const { return holds_ > 0; }

  // `path` as a kept directory and a name in it, when a hold lasts and the
  // path is absolute with a last name that is neither "." nor "..".
  Place PlaceOf(const std::string& path) {
    const Place walked{AT_FDCWD, path.c_str()};
    std::size_t slash = 0;
    Directory* directory = DirectoryOf(path, slash);
    if (directory == nullptr) return walked;
    return {directory->fd, path.c_str() + slash + 1};
  }

  // The held directory that holds `path`, opening it if need be; `slash` is
  // where its last name begins, less one.
  Directory* DirectoryOf(const std::string& path, std::size_t& slash) {
    if (!Holding() || path.empty() || path.front() != '/') return nullptr;
    slash = path.rfind('/');
    const std::string_view name = std::string_view(path).substr(slash + 1);
    if (name.empty() || name == "." || name == "..") return nullptr;
    return Open(slash == 0 ? std::string_view("/") : std::string_view(path).substr(0, slash));
  }

  // The held directory `path` when it is held already, else null.
  const Directory* Find(std::string_view path) const {
    for (const Directory& directory : directories_) {
      if (directory.path == path) return &directory;
    }
    return nullptr;
  }

  // The held directory `path`, opened (O_PATH: nothing is read, and no
  // permission beyond the search of its parents is needed) on first use.
  Directory* Open(std::string_view path) {
    for (Directory& directory : directories_) {
      if (directory.path == path) return &directory;
    }
    if (directories_.size() >= kHeld) return nullptr;
    const std::string copy(path);
    const int fd = OpenRetrying(AT_FDCWD, copy.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return nullptr;  // walked each time, which gives the reason
    directories_.reserve(kHeld);
    directories_.push_back({copy, fd, false, {}, {}});
    return &directories_.back();
  }

 private:
  void Release() {
    for (const Directory& directory : directories_) ::close(directory.fd);
    directories_.clear();
  }

  int holds_ = 0;
  std::vector<Directory> directories_;
};

int LookAt(int fd, EntryInfo& info) {
  struct stat status {};
  if (::fstat(fd, &status) != 0) return errno;
  info = InfoOf(status);
  return 0;
}

class HostReadHandle : public ReadHandle {
 public:
  explicit HostReadHandle(int fd) : fd_(fd) {}
  ~HostReadHandle() override { ::close(fd_); }

  int Look(EntryInfo& info) override { return LookAt(fd_, info); }
  std::uint64_t Size() const override {
    struct stat status {};
    return ::fstat(fd_, &status) == 0 ? static_cast<std::uint64_t>(status.st_size) : 0;
  }

  bool ReadAt(std::uint64_t offset, std::span<std::uint8_t> buffer) override {
    std::size_t done = 0;
    while (done < buffer.size()) {
      int error = 0;
      const std::int64_t got = ReadUpTo(offset + done, buffer.subspan(done), error);
      if (got <= 0) return false;  // error, or the file shrank under us
      done += static_cast<std::size_t>(got);
    }
    return true;
  }

  std::int64_t ReadUpTo(std::uint64_t offset, std::span<std::uint8_t> buffer, int& error) override {
    for (;;) {
      // What has no offsets (a pipe) is read where it stands: its reader
      // reads it from the start to the end in order.
      const ssize_t got =
          seekable_ ? ::pread(fd_, buffer.data(), buffer.size(), static_cast<off_t>(offset))
                    : ::read(fd_, buffer.data(), buffer.size());
      if (got >= 0) return got;
      if (errno == EINTR) continue;
      if (errno == ESPIPE && seekable_) {
        seekable_ = false;
        continue;
      }
      error = errno;
      return -1;
    }
  }

  std::int64_t ReadPositioned(std::uint64_t offset, std::span<std::uint8_t> buffer,
                              int& error) override {
    for (;;) {
      const ssize_t got = ::pread(fd_, buffer.data(), buffer.size(), static_cast<off_t>(offset));
      if (got >= 0) return got;
      if (errno == EINTR) continue;
      error = errno;
      return -1;
    }
  }

 private:
  int fd_;
  bool seekable_ = true;
};

// The note a writer leaves on a file: an extended attribute of the user
// namespace, which needs no privilege beyond writing the file.
constexpr const char* kNoteName = "user.mirnovet.writing";
constexpr std::size_t kNoteRoom = 4096;  // a page boundary a note, for a long write

// ENODATA for no note; ENOTSUP for a file system that keeps none.
int NoteError() {
  const int error = errno;
  return error == EOPNOTSUPP ? ENOTSUP : error;
}

class HostWriteHandle : public WriteHandle {
 public:
  HostWriteHandle(int fd, Placement placement) : fd_(fd), placement_(placement) {}
  ~HostWriteHandle() override {
    if (fd_ >= 0) ::close(fd_);
  }

  int Look(EntryInfo& info) override { return LookAt(fd_, info); }
  int HostDescriptor() const override { return fd_; }

  int Write(std::uint64_t offset, std::string_view data, std::size_t& done) override {
    done = 0;
    appendStart_.reset();
    appendKnown_ = true;
    lastWriteSize_ = data.size();
    while (!data.empty()) {
      const ssize_t written =
          placement_ == Placement::kAppend
              ? ::write(fd_, data.data(), data.size())
              : ::pwrite(fd_, data.data(), data.size(), static_cast<off_t>(offset));
      if (written < 0 && errno == EINTR) continue;
      if (written < 0) return errno;
      if (written == 0) return EIO;  // no progress and no reason: do not spin
      const auto count = static_cast<std::size_t>(written);
      // Only a short append is followed by another, and only then can
      // another writer's bytes come between: its place is asked for then,
      // so that a write that goes in whole costs no more than the write.
      if (placement_ == Placement::kAppend && (count < data.size() || done > 0))
        NoteAppended(count, done);
      data.remove_prefix(count);
      offset += count;
      done += count;
    }
    return 0;
  }

  // A write that went in whole in one call is asked where it went only
  // now: the descriptor still stands at its end.
  std::optional<std::uint64_t> LastAppendStart() const override {
    if (placement_ != Placement::kAppend || !appendKnown_) return std::nullopt;
    if (appendStart_) return appendStart_;
    const off_t end = ::lseek(fd_, 0, SEEK_CUR);
    if (end < 0 || static_cast<std::uint64_t>(end) < lastWriteSize_) return std::nullopt;
    return static_cast<std::uint64_t>(end) - lastWriteSize_;
  }

  int TryLock() override {
    for (;;) {
      if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) return 0;
      if (errno == EINTR) continue;
      // A file system that has no locks has no writers that take them.
      if (errno == ENOLCK || errno == EOPNOTSUPP || errno == EINVAL) return 0;
      return errno;
    }
  }
  void Unlock() override { ::flock(fd_, LOCK_UN); }

  int WriteNote(std::string_view text) override {
    return ::fsetxattr(fd_, kNoteName, text.data(), text.size(), 0) == 0 ? 0 : NoteError();
  }
  int ReadNote(std::string& text) override {
    char buffer[kNoteRoom];
    const ssize_t got = ::fgetxattr(fd_, kNoteName, buffer, sizeof buffer);
    if (got < 0) return NoteError();
    text.assign(buffer, static_cast<std::size_t>(got));
    return 0;
  }
  int ClearNote() override { return ::fremovexattr(fd_, kNoteName) == 0 ? 0 : NoteError(); }

  int Truncate(std::uint64_t size) override {
    return ::ftruncate(fd_, static_cast<off_t>(size)) == 0 ? 0 : errno;
  }
  int SetPermissions(std::uint32_t mode) override {
    return ::fchmod(fd_, static_cast<mode_t>(mode)) == 0 ? 0 : errno;
  }

  int Close() override {
    const int fd = fd_;
    fd_ = -1;
    // Linux releases the descriptor even when close reports EINTR.
    return ::close(fd) == 0 || errno == EINTR ? 0 : errno;
  }

 private:
  // Where a short append's bytes went: the descriptor stands at their end.
  void NoteAppended(std::size_t count, std::size_t before) {
    const off_t end = ::lseek(fd_, 0, SEEK_CUR);
    if (end < 0 || static_cast<std::uint64_t>(end) < count) {
      appendKnown_ = false;
      return;
    }
    const std::uint64_t start = static_cast<std::uint64_t>(end) - count;
    if (before == 0) {
      appendStart_ = start;
    } else if (!appendStart_ || *appendStart_ + before != start) {
      appendKnown_ = false;  // another writer's bytes came between
    }
  }

  int fd_;
  Placement placement_;
  std::optional<std::uint64_t> appendStart_;
  bool appendKnown_ = true;
  std::size_t lastWriteSize_ = 0;
};

class PosixFileSystem : public FileSystem {
 public:
  int ListDirectory(const std::string& path, std::vector<DirectoryItem>& items) override {
    return ForEachEntry(
        path, [&items](DirectoryItem&& item) { items.push_back(std::move(item)); },
        EntryDetail::kSizesAndTimes);
  }

  int ForEachEntry(const std::string& path, const std::function<void(DirectoryItem&&)>& each,
                   EntryDetail detail) override {
    // While a hold lasts the names of the plain regular files are kept, so
    // that the archives of a listing just made need no second look. The
    // listing is read through the held directory, so that what it found is
    // what that directory held.
    HeldDirectories::Directory* held = held_.Holding() && path.starts_with('/')
                                           ? held_.Open(WithoutTrailingSlashes(path))
                                           : nullptr;
    DIR* dir = held != nullptr ? OpenListing(held->fd) : ::opendir(path.c_str());
    if (dir == nullptr) {
      const int error = errno;
      if (held != nullptr) held->listed = false;
      return error;
    }
    if (held != nullptr) return ListHeld(*held, dir, each, detail);
    EntryLooks looks(::dirfd(dir), detail);
    int failure = 0;
    for (;;) {
      errno = 0;
      const dirent* found = ::readdir(dir);
      if (found == nullptr) {
        failure = errno;
        break;
      }
      const std::string_view name = found->d_name;
      if (name == "." || name == "..") continue;
      EntryInfo info;
      if (!looks.Look(found->d_name, found->d_type, info, failure)) {
        if (failure == 0) continue;
        break;
      }
      each({std::string(name), info});
    }
    ::closedir(dir);
    return failure;
  }

  // A held directory's listing: its names first, then a look at each (as
  // `detail` asks). The regular files among the names (DT_REG: the entry
  // itself, so no link) are read ahead from the start, so that on a cold
  // disk the looks and the opens find the entries already read beside
  // them. Kept for the hold as the plain regular files, without the ones a
  // look found otherwise. The names are
  // read once into the block the readers share, and the looks go through
  // that block in the directory's order: no second copy of them is made.
  int ListHeld(HeldDirectories::Directory& held, DIR* dir,
               const std::function<void(DirectoryItem&&)>& each, EntryDetail detail) {
    held.listed = false;
    held.names = nullptr;
    auto listed = std::make_shared<ListedNames>();
    std::string types;  // each added name's d_type, in the order added
    int failure = 0;
    for (;;) {
      errno = 0;
      const dirent* found = ::readdir(dir);
      if (found == nullptr) {
        failure = errno;
        break;
      }
      const std::string_view name = found->d_name;
      if (name == "." || name == "..") continue;
      if (listed->Add(name)) types.push_back(static_cast<char>(found->d_type));
    }
    if (failure == 0) {
      listed->Seal([&types](std::size_t index) { return types[index] == DT_REG; });
      held.regularFiles = listed;
      held.names = listed;
      ReadAheadIn(held);
    }
    EntryLooks looks(::dirfd(dir), detail);
    bool allRegular = true;
    const std::string_view names = listed->Added();
    for (std::size_t at = 0, index = 0; failure == 0 && at < names.size(); ++index) {
      char& type = types[index];
      const char* name = names.data() + at;
      at += 1 + std::strlen(name);
      EntryInfo info;
      if (!looks.Look(name, static_cast<unsigned char>(type), info, failure)) {
        if (type == static_cast<char>(DT_REG)) allRegular = false;
        type = static_cast<char>(DT_UNKNOWN);
        continue;
      }
      if (type == static_cast<char>(DT_REG) && info.kind != EntryKind::kRegular) {
        allRegular = false;
        type = static_cast<char>(DT_UNKNOWN);
      }
      each({std::string(name), info});
    }
    ::closedir(dir);
    // A listing cut short by an error tells nothing of what it missed, nor
    // may an older one stand for it.
    if (failure != 0) {
      held.regularFiles = nullptr;
      held.names = nullptr;
      return failure;
    }
    if (!allRegular) {
      // The readers may still be reading the first set: a new one is made.
      auto regular = std::make_shared<ListedNames>();
      std::size_t index = 0;
      for (std::size_t at = 0; at < names.size(); ++index) {
        const std::string_view name(names.data() + at);
        if (types[index] == static_cast<char>(DT_REG)) regular->Add(name);
        at += 1 + name.size();
      }
      regular->Seal();
      held.regularFiles = std::move(regular);
    }
    held.listed = true;
    return 0;
  }

  int LookUp(const std::string& path, EntryInfo& info, Links links) override {
    struct statx status {};
    const Place place = held_.PlaceOf(path);
    if (::statx(place.dirFd, place.name, links == Links::kFollow ? 0 : AT_SYMLINK_NOFOLLOW,
                STATX_BASIC_STATS | STATX_BTIME, &status) != 0) {
      return errno;
    }
    info = InfoOf(status);
    return 0;
  }

  std::unique_ptr<ReadHandle> OpenForReading(const std::string& path, int& error) override {
    return OpenReading(path, 0, error);
  }

  std::unique_ptr<ReadHandle> OpenForReadingNoLink(const std::string& path, int& error) override {
    return OpenReading(path, O_NOFOLLOW, error);
  }

  std::unique_ptr<WriteHandle> OpenForWriting(const std::string& path, Creation creation,
                                              Placement placement, int& error,
                                              std::uint32_t mode) override {
    int flags = O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    if (creation == Creation::kCreate) flags |= O_CREAT;
    if (placement == Placement::kAppend) flags |= O_APPEND;
    const Place place = held_.PlaceOf(path);
    const int fd = OpenRetrying(place.dirFd, place.name, flags, static_cast<mode_t>(mode));
    if (fd < 0) {
      error = errno;
      return nullptr;
    }
    return std::make_unique<HostWriteHandle>(fd, placement);
  }

  std::unique_ptr<WriteHandle> OpenOwnForWriting(const std::string& path, Creation creation,
                                                 Placement placement, int& error, bool& made,
                                                 std::uint32_t mode) override {
    int flags = O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | O_NOFOLLOW;
    if (placement == Placement::kAppend) flags |= O_APPEND;
    made = false;
    const Place place = held_.PlaceOf(path);
    // Made with O_EXCL, so that a file found there is known not to be the
    // program's; the name may come and go between the two opens, which are
    // tried again then.
    for (int attempt = 0; attempt < 4; ++attempt) {
      if (creation == Creation::kCreate) {
        const int fd = OpenRetrying(place.dirFd, place.name, flags | O_CREAT | O_EXCL,
                                    static_cast<mode_t>(mode));
        if (fd >= 0) {
          made = true;
          return std::make_unique<HostWriteHandle>(fd, placement);
        }
        if (errno != EEXIST) break;
      }
      const int fd = OpenRetrying(place.dirFd, place.name, flags);
      if (fd >= 0) return std::make_unique<HostWriteHandle>(fd, placement);
      if (errno != ENOENT || creation != Creation::kCreate) break;
    }
    error = errno;
    return nullptr;
  }

  int Remove(const std::string& path) override {
    const Place place = held_.PlaceOf(path);
    return ::unlinkat(place.dirFd, place.name, 0) == 0 ? 0 : errno;
  }

  bool CanEnter(const std::string& path) override { return ::access(path.c_str(), X_OK) == 0; }

  std::optional<std::uint64_t> BytesFree(const std::string& path) override {
    struct statvfs space {};
    if (::statvfs(path.c_str(), &space) != 0) return std::nullopt;
    return static_cast<std::uint64_t>(space.f_bavail) * space.f_frsize;
  }

  std::optional<std::string> VolumeLabel(const std::string& path) override {
    return FileSystemLabel(path);
  }

  bool WriteProtected() const override { return false; }
  bool HoldsHostPaths() const override { return true; }
  std::optional<std::uint32_t> User() const override { return ::geteuid(); }

  void BeginHold() override { held_.Begin(); }
  void EndHold() override {
    held_.End();
    if (!held_.Holding()) readAhead_.reset();
  }

  std::shared_ptr<const ListedNames> ListedNamesOf(const std::string& path) override {
    if (!held_.Holding() || !path.starts_with('/')) return nullptr;
    const HeldDirectories::Directory* directory = held_.Find(WithoutTrailingSlashes(path));
    return directory != nullptr ? directory->names : nullptr;
  }

  bool ListedAsRegular(const std::string& path) override {
    std::size_t slash = 0;
    const HeldDirectories::Directory* directory = held_.DirectoryOf(path, slash);
    return directory != nullptr && directory->listed && directory->regularFiles != nullptr &&
           directory->regularFiles->Contains(std::string_view(path).substr(slash + 1));
  }

 private:
  std::unique_ptr<ReadHandle> OpenReading(const std::string& path, int extraFlags, int& error) {
    const Place place = held_.PlaceOf(path);
    const int fd = OpenRetrying(place.dirFd, place.name,
                                O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | extraFlags);
    if (readAhead_ != nullptr && place.dirFd == readAheadFor_) readAhead_->Reached();
    if (fd < 0) {
      error = errno;
      return nullptr;
    }
    return std::make_unique<HostReadHandle>(fd);
  }

  // The files of a directory just listed are read ahead of the run, which
  // opens them in about the order of their names; a directory listed again
  // (a name looked up by its 8.3 form, a second listing) keeps its readers.
  void ReadAheadIn(const HeldDirectories::Directory& directory) {
    if (readAhead_ != nullptr && readAheadFor_ == directory.fd) return;
    readAhead_.reset();
    readAhead_ = std::make_unique<ReadAhead>(directory.fd, directory.regularFiles);
    readAheadFor_ = directory.fd;
  }

  HeldDirectories held_;
  std::unique_ptr<ReadAhead> readAhead_;
  int readAheadFor_ = -1;
};

}  // namespace

FileSystem& HostFileSystem() {
  static PosixFileSystem host;
  return host;
}

}  // namespace mirnovet
