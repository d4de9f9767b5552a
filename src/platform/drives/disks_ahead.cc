// A few threads, each opening the next queued disk of the window after the
// one in its turn. A disk is opened ahead exactly as it would be in its
// turn (OpenCountedDisk), so its disk or its error is the same; only the
// time it is opened moves. The window bounds the memory and descriptors
// held: a few disks, each with its first bytes unpacked.
#include "platform/drives/disks_ahead.h"

#include <sys/resource.h>

#include <algorithm>
#include <array>

#include "platform/compressed/inflated_source.h"
#include "platform/images/image_file_source.h"

namespace mirnovet {
namespace {

constexpr std::size_t kMostWorkers = 4;
// Disks opened ahead for each worker: one being opened, one waiting.
constexpr std::size_t kAheadPerWorker = 2;
// The most of an image unpacked ahead: more than a first look at a
// floppy's files reads (they lie near its start, and the free space after
// them stops the unpacking sooner). A read past it unpacks on.
constexpr std::uint64_t kUnpackAheadBytes = 512 * 1024;
// Disks in a row that are no compressed images, after which no more are
// looked at until a disk opened in its turn is one: a stack of plain
// images gains nothing from the workers.
constexpr std::size_t kPlainToStop = 32;
// Descriptors the run keeps for itself: a process held to fewer opens
// nothing ahead.
constexpr rlim_t kKeptForTheRun = 256;

std::size_t WorkersFor(std::size_t paths) {
  const unsigned cores = std::thread::hardware_concurrency();
  rlimit limit{};
  if (paths < 2 || cores < 2 || ::getrlimit(RLIMIT_NOFILE, &limit) != 0) return 0;
  if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur <= kKeptForTheRun) return 0;
  return std::min<std::size_t>(kMostWorkers, cores - 1);
}

// Whether the file starts as a gzip file or a ZIP does: what is worth
// opening ahead. A FIFO or a device is never opened (ImageFileSource).
bool Compressed(const std::string& path) {
  ImageFileSource file(path);
  std::array<std::uint8_t, 4> magic{};
  if (!file.ok() || file.Size() < magic.size() || !file.ReadAt(0, magic)) return false;
  return (magic[0] == 0x1F && magic[1] == 0x8B) ||
         (magic[0] == 'P' && magic[1] == 'K' && magic[2] == 3 && magic[3] == 4);
}

}  // namespace

DisksAhead::DisksAhead(std::vector<std::string> paths) : paths_(std::move(paths)) {
  const std::size_t workers = WorkersFor(paths_.size());
  window_ = workers * kAheadPerWorker;
  workers_.reserve(workers);
  for (std::size_t i = 0; i < workers; ++i) workers_.emplace_back([this] { Work(); });
}

DisksAhead::~DisksAhead() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  queuedOne_.notify_all();
  for (std::thread& worker : workers_) worker.join();
}

DiskChanger::Opener DisksAhead::Opener() {
  return [this](const std::string& path, std::string& error, std::size_t volume) {
    return std::optional<Disk>(Open(path, error, volume));
  };
}

Disk DisksAhead::Open(const std::string& path, std::string& error, std::size_t volume) {
  if (volume > 0 || workers_.empty()) return OpenCountedDisk(path, error, volume);
  std::unique_lock lock(mutex_);
  // The changer takes the paths in order, passing some by unopened; any
  // other is opened in its turn.
  std::size_t index = next_;
  while (index < paths_.size() && paths_[index] != path) ++index;
  if (index == paths_.size()) {
    lock.unlock();
    return OpenInItsTurn(path, error);
  }
  next_ = index + 1;
  if (plainInARow_ < kPlainToStop) QueueUpTo(std::min(paths_.size(), next_ + window_));
  Slot* slot = TakeTurn(index);
  if (slot != nullptr && slot->state == State::kOpening) {
    opened_.wait(lock, [&] { return slot->state != State::kOpening; });
  }
  if (slot == nullptr || slot->state != State::kOpened) {
    // Its turn came before a worker did, or it is no compressed image: a
    // worker still looking at it drops it.
    if (slot != nullptr) slot->state = State::kInItsTurn;
    lock.unlock();
    return OpenInItsTurn(path, error);
  }
  Disk disk = std::move(slot->disk);
  error = std::move(slot->error);
  slot->state = State::kInItsTurn;
  return disk;
}

Disk DisksAhead::OpenInItsTurn(const std::string& path, std::string& error) {
  const std::uint64_t before = UnpackedInProcess();
  Disk disk = OpenCountedDisk(path, error, 0);
  // Something was unpacked: a compressed image, so the stack is worth
  // looking ahead in again.
  if (UnpackedInProcess() != before) {
    const std::lock_guard lock(mutex_);
    plainInARow_ = 0;
  }
  return disk;
}

DisksAhead::Slot* DisksAhead::TakeTurn(std::size_t index) {
  while (!slots_.empty() && slots_.front().index < index &&
         slots_.front().state == State::kInItsTurn && !slots_.front().held) {
    slots_.pop_front();
  }
  for (Slot& slot : slots_) {
    if (slot.index == index) return &slot;
  }
  return nullptr;
}

void DisksAhead::QueueUpTo(std::size_t end) {
  // The disk in its turn is opened by the caller: only those after it.
  for (queued_ = std::max(queued_, next_); queued_ < end; ++queued_) {
    slots_.push_back(Slot{queued_, State::kQueued, false, {}, {}});
    queuedOne_.notify_one();
  }
}

DisksAhead::Slot* DisksAhead::FirstQueued() {
  for (Slot& slot : slots_) {
    if (slot.state == State::kQueued) return &slot;
  }
  return nullptr;
}

void DisksAhead::Work() {
  const UnpackAhead ahead(kUnpackAheadBytes);
  std::unique_lock lock(mutex_);
  for (;;) {
    queuedOne_.wait(lock, [this] { return stopping_ || FirstQueued() != nullptr; });
    if (stopping_) return;
    OpenAhead(*FirstQueued(), lock);
  }
}

// The slot stays where it is while its worker holds it (TakeTurn drops no
// slot held), so it is worked on by reference with the lock let go; its
// turn may come meanwhile and take it.
void DisksAhead::OpenAhead(Slot& slot, std::unique_lock<std::mutex>& lock) {
  slot.state = State::kLooking;
  slot.held = true;
  const std::string path = paths_[slot.index];
  lock.unlock();
  const bool compressed = Compressed(path);
  lock.lock();
  plainInARow_ = compressed ? 0 : plainInARow_ + 1;
  if (!compressed || slot.state != State::kLooking) {
    slot.state = State::kInItsTurn;
    slot.held = false;
    return;
  }
  slot.state = State::kOpening;
  lock.unlock();
  std::string error;
  Disk disk = OpenCountedDisk(path, error, 0);
  lock.lock();
  slot.disk = std::move(disk);
  slot.error = std::move(error);
  slot.state = State::kOpened;
  slot.held = false;
  opened_.notify_all();
}

}  // namespace mirnovet
