// The host's files behind the FileSystem interface: the POSIX calls the
// drives, the interpreter and the catalogue made themselves before.
#include "platform/host_file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>

#include "platform/volume_label.h"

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
  info.permissions = status.st_mode & 0777;
  return info;
}

int OpenRetrying(const char* path, int flags, mode_t mode = 0) {
  int fd;
  do {
    fd = ::open(path, flags, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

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

 private:
  int fd_;
  bool seekable_ = true;
};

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

  int Truncate(std::uint64_t size) override {
    return ::ftruncate(fd_, static_cast<off_t>(size)) == 0 ? 0 : errno;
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
    return ForEachEntry(path, [&items](DirectoryItem&& item) { items.push_back(std::move(item)); });
  }

  int ForEachEntry(const std::string& path,
                   const std::function<void(DirectoryItem&&)>& each) override {
    DIR* dir = ::opendir(path.c_str());
    if (dir == nullptr) return errno;
    const int dirFd = ::dirfd(dir);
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
      struct stat status {};
      if (::fstatat(dirFd, found->d_name, &status, 0) != 0 &&
          ::fstatat(dirFd, found->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT) continue;  // gone since readdir
        // A directory that may be read but not searched (mode 744) shows
        // names whose files cannot be reached: it cannot be listed.
        failure = errno;
        break;
      }
      each({std::string(name), InfoOf(status)});
    }
    ::closedir(dir);
    return failure;
  }

  int LookUp(const std::string& path, EntryInfo& info, Links links) override {
    struct stat status {};
    const int result =
        links == Links::kFollow ? ::stat(path.c_str(), &status) : ::lstat(path.c_str(), &status);
    if (result != 0) return errno;
    info = InfoOf(status);
    return 0;
  }

  std::unique_ptr<ReadHandle> OpenForReading(const std::string& path, int& error) override {
    const int fd = OpenRetrying(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
      error = errno;
      return nullptr;
    }
    return std::make_unique<HostReadHandle>(fd);
  }

  std::unique_ptr<WriteHandle> OpenForWriting(const std::string& path, Creation creation,
                                              Placement placement, int& error,
                                              std::uint32_t mode) override {
    int flags = O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    if (creation == Creation::kCreate) flags |= O_CREAT;
    if (placement == Placement::kAppend) flags |= O_APPEND;
    const int fd = OpenRetrying(path.c_str(), flags, static_cast<mode_t>(mode));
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
    // Made with O_EXCL, so that a file found there is known not to be the
    // program's; the name may come and go between the two opens, which are
    // tried again then.
    for (int attempt = 0; attempt < 4; ++attempt) {
      if (creation == Creation::kCreate) {
        const int fd = OpenRetrying(path.c_str(), flags | O_CREAT | O_EXCL, mode);
        if (fd >= 0) {
          made = true;
          return std::make_unique<HostWriteHandle>(fd, placement);
        }
        if (errno != EEXIST) break;
      }
      const int fd = OpenRetrying(path.c_str(), flags);
      if (fd >= 0) return std::make_unique<HostWriteHandle>(fd, placement);
      if (errno != ENOENT || creation != Creation::kCreate) break;
    }
    error = errno;
    return nullptr;
  }

  int Remove(const std::string& path) override { return ::unlink(path.c_str()) == 0 ? 0 : errno; }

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
};

}  // namespace

FileSystem& HostFileSystem() {
  static PosixFileSystem host;
  return host;
}

}  // namespace mirnovet
