// Readers that open each listed file ahead of the run, read its first 64
// KiB into the system's cache and close it again.
#include "platform/files/read_ahead.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace mirnovet {
namespace {

// As many requests in flight as a disk or its queue serves well at once.
constexpr std::size_t kReaders = 16;
// How far ahead of the run the readers go: the cache must still hold what
// they read when the run gets there.
constexpr std::size_t kWindow = 1024;
// What the readers read of a file: what the archive readers read first.
constexpr std::size_t kReadSize = 64 * 1024;
// A directory this small is over before readers would have started.
constexpr std::size_t kFewestNames = 32;
// Files found already in the cache, one after another, that show the
// directory is in memory: the readers then stop, and cost the run nothing.
constexpr std::size_t kCachedToStop = 64;

// Readers for a process with `limit` descriptors: each holds one at a
// time, and the run must never find the descriptors taken that it needs,
// so a process held to few gets none.
std::size_t ReadersFor(rlim_t limit) {
  constexpr rlim_t kKeptForTheRun = 256;
  if (limit == RLIM_INFINITY) return kReaders;
  if (limit <= kKeptForTheRun) return 0;
  return std::min<std::size_t>(kReaders, static_cast<std::size_t>((limit - kKeptForTheRun) / 8));
}

std::size_t ReadersAllowed() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return 0;
  return ReadersFor(limit.rlim_cur);
}

}  // namespace

ReadAhead::ReadAhead(int dirFd, std::shared_ptr<const ListedNames> names)
    : names_(std::move(names)) {
  if (names_ == nullptr || names_->size() < kFewestNames) return;
  const std::size_t readers = ReadersAllowed();
  if (readers == 0) return;
  dirFd_ = ::fcntl(dirFd, F_DUPFD_CLOEXEC, 0);
  if (dirFd_ < 0) return;
  // One reader goes first: the others start only once it meets a file not
  // in the cache, so that a directory in memory costs one thread, not all.
  wanted_ = readers;
  readers_.reserve(readers);
  const std::lock_guard lock(mutex_);
  readers_.emplace_back([this] { Read(); });
}

std::size_t ReadAhead::Started() {
  const std::lock_guard lock(mutex_);
  return readers_.size();
}

void ReadAhead::StartTheOthers() {
  const std::lock_guard lock(mutex_);
  while (!stopping_ && readers_.size() < wanted_) readers_.emplace_back([this] { Read(); });
}

ReadAhead::~ReadAhead() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  moved_.notify_all();
  for (std::thread& reader : readers_) reader.join();
  if (dirFd_ >= 0) ::close(dirFd_);
}

void ReadAhead::Reached() {
  {
    const std::lock_guard lock(mutex_);
    ++reached_;
  }
  moved_.notify_one();
}

void ReadAhead::Read() {
  std::vector<unsigned char> buffer(kReadSize);
  std::unique_lock lock(mutex_);
  for (;;) {
    moved_.wait(lock, [this] {
      return stopping_ || next_ >= names_->size() || next_ < reached_ + kWindow;
    });
    // What the run has reached it reads itself: a reader that fell behind
    // skips it, and does not take it for a directory already in the cache.
    next_ = std::max(next_, reached_);
    if (stopping_ || next_ >= names_->size()) return;
    const char* name = names_->At(next_++);
    lock.unlock();
    const bool cached = ReadOne(name, buffer);
    lock.lock();
    cachedInARow_ = cached ? cachedInARow_ + 1 : 0;
    if (cachedInARow_ >= kCachedToStop) stopping_ = true;
  }
}

// True when the file's first bytes were in the cache already.
bool ReadAhead::ReadOne(const char* name, std::vector<unsigned char>& buffer) {
  // As the run opens a listed file: no link followed, nothing that could
  // block or take a terminal; what is not a regular file by now is not read.
  const int fd = ::openat(dirFd_, name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  bool cached = false;
  struct stat status {};
  if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) {
    const auto size = static_cast<std::size_t>(std::min<off_t>(status.st_size, kReadSize));
    iovec piece{buffer.data(), size};
    const ssize_t got = ::preadv2(fd, &piece, 1, 0, RWF_NOWAIT);
    cached = got >= 0 && static_cast<std::size_t>(got) == size;
    if (!cached) {
      StartTheOthers();
      (void)!::pread(fd, buffer.data(), size, 0);
    }
  }
  ::close(fd);
  return cached;
}

}  // namespace mirnovet
