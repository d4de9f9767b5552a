// The next disks of a stack opened on other threads while one is read: a
// compressed image spends most of its turn being unpacked, and that can
// be done before its turn comes. Only compressed images (gzip, ZIP) are
// opened ahead, each unpacked as far as a first look at its files is
// expected to read; every other disk is opened in its turn as before.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/drives/disk.h"
#include "platform/drives/disk_changer.h"

namespace mirnovet {

class DisksAhead {
 public:
  // For a changer over `paths`, in that order. No thread starts where the
  // machine has one core, the stack one disk, or the process few
  // descriptors.
  explicit DisksAhead(std::vector<std::string> paths);
  ~DisksAhead();
  DisksAhead(const DisksAhead&) = delete;
  DisksAhead& operator=(const DisksAhead&) = delete;

  // The opener for a DiskChanger over the same paths (some passed by
  // unopened): the first volume of
  // each path as opened ahead (the same disk, or the same error, as
  // opening it in its turn gives), else opened then. It must not outlive
  // this.
  DiskChanger::Opener Opener();

 private:
  enum class State : std::uint8_t {
    kQueued,
    kLooking,    // a worker is telling whether it is compressed
    kOpening,    // a worker is opening it
    kOpened,     // opened ahead: `disk` and `error` wait for its turn
    kInItsTurn,  // opened in its turn: no compressed image, or its turn came first
  };
  struct Slot {
    std::size_t index = 0;
    State state = State::kQueued;
    bool held = false;  // by a worker, with the lock let go: not to be dropped
    Disk disk;
    std::string error;
  };

  Disk Open(const std::string& path, std::string& error, std::size_t volume);
  // The first volume of `path`, opened now by the caller.
  Disk OpenInItsTurn(const std::string& path, std::string& error);
  // The slot of the path at `index`, once the slots before it that no
  // worker holds are dropped; nullptr when none was queued.
  Slot* TakeTurn(std::size_t index);
  void QueueUpTo(std::size_t end);
  Slot* FirstQueued();
  void Work();
  void OpenAhead(Slot& slot, std::unique_lock<std::mutex>& lock);

  std::vector<std::string> paths_;
  std::size_t next_ = 0;         // the index of the path whose first volume comes next
  std::size_t queued_ = 0;       // the paths before this have been queued or passed
  std::size_t window_ = 0;       // how many paths after the one in its turn are opened ahead
  std::size_t plainInARow_ = 0;  // disks looked at, one after another, that were not compressed
  std::deque<Slot> slots_;       // in index order; a worker's stays put while it works
  std::mutex mutex_;
  std::condition_variable queuedOne_;  // for the workers
  std::condition_variable opened_;     // for the turn that waits
  bool stopping_ = false;
  std::vector<std::thread> workers_;
};

}  // namespace mirnovet
