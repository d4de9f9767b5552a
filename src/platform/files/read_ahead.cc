// Readers that look at each listed entry ahead of the listing's own looks,
// then open each listed file ahead of the run, read its first 64 KiB into
// the system's cache and close it again.
#include "platform/files/read_ahead.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace mirnovet {
namespace {

// As many requests in flight as a disk or its queue serves well at once.
constexpr std::size_t kReaders = 16;
// What the readers read of a file: what the archive readers read first.
constexpr std::size_t kReadSize = 64 * 1024;
// How far ahead of the run the readers go: the cache must still hold what
// they read when the run gets there, so they read at most a sixteenth of
// the memory ahead. Not fewer files than this: the run looks at every
// entry before it opens the first, and readers held back meanwhile would
// leave most of a small directory to be read while the run waits.
constexpr std::size_t kFewestAhead = 4096;
// Files the run opens between two wakings of readers held at the window:
// waking them at each file would cost the run a system call a file.
constexpr std::size_t kWakeEvery = 16;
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

std::size_t Window() {
  const long pages = ::sysconf(_SC_PHYS_PAGES);
  const long pageSize = ::sysconf(_SC_PAGESIZE);
  if (pages <= 0 || pageSize <= 0) return kFewestAhead;
  const auto bytes = static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize);
  return std::max<std::size_t>(kFewestAhead, static_cast<std::size_t>(bytes / 16 / kReadSize));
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
  window_ = Window();
  readers_.reserve(readers);
  for (std::size_t i = 0; i < readers; ++i) readers_.emplace_back([this] { Read(); });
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
  const std::size_t reached = reached_.fetch_add(1) + 1;
  // A reader that found the window full counted itself waiting before it
  // looked at reached_ again: either it sees this file, or this sees it.
  if (reached % kWakeEvery != 0 || waiting_.load() == 0) return;
  // Through the lock: a reader between its look and its sleep holds it,
  // so the waking cannot fall between the two and be lost.
  { const std::lock_guard lock(mutex_); }
  moved_.notify_all();
}

void ReadAhead::Read() {
  std::vector<unsigned char> buffer(kReadSize);
  // The first files show whether the directory is in memory already: if
  // so the readers stop before any look, and a warm run pays for none.
  ReadFiles(kCachedToStop, buffer);
  LookAtEntries();
  ReadFiles(names_->size(), buffer);
}

void ReadAhead::ReadFiles(std::size_t until, std::vector<unsigned char>& buffer) {
  std::unique_lock lock(mutex_);
  const auto moved = [this] {
    return stopping_ || next_ >= names_->size() || next_ < reached_.load() + window_;
  };
  for (;;) {
    if (!moved()) {
      waiting_.fetch_add(1);
      moved_.wait(lock, moved);
      waiting_.fetch_sub(1);
    }
    // What the run has reached it reads itself: a reader that fell behind
    // skips it, and does not take it for a directory already in the cache.
    next_ = std::max(next_, reached_.load());
    if (stopping_ || next_ >= std::min(until, names_->size())) return;
    const char* name = names_->At(next_++);
    lock.unlock();
    const bool cached = ReadOne(name, buffer);
    lock.lock();
    cachedInARow_ = cached ? cachedInARow_ + 1 : 0;
    if (cachedInARow_ >= kCachedToStop) stopping_ = true;
  }
}

// The listing looks at each entry, in the order the directory gave them,
// before the run opens any: on a cold disk each look waits for the entry's
// inode, one at a time. Looked at here first, by all the readers at once,
// they are in memory when the listing gets to them.
void ReadAhead::LookAtEntries() {
  const std::string_view added = names_->Added();
  std::size_t at = nextLook_.load();
  while (at < added.size() && !stopping_.load()) {
    const char* name = added.data() + at;
    if (!nextLook_.compare_exchange_weak(at, at + std::strlen(name) + 1)) continue;
    struct stat status {};
    (void)::fstatat(dirFd_, name, &status, AT_SYMLINK_NOFOLLOW);
    at = nextLook_.load();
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
    if (!cached) (void)!::pread(fd, buffer.data(), size, 0);
  }
  ::close(fd);
  return cached;
}

}  // namespace mirnovet
