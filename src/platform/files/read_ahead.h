// Reads a listed directory's files ahead of the run, several at once, so
// that a disk whose files are not yet in memory is read with many requests
// in flight rather than one archive at a time: first each entry's inode,
// in the order the listing looks at them, then the files' first bytes, in
// the order the run opens them. It only warms the system's cache: what the
// run reads, and in what order, is unchanged.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/files/listed_names.h"

namespace mirnovet {

class ReadAhead {
 public:
  // Starts looking at every name `names` added (entries of the directory
  // open as `dirFd`, which is duplicated) in the order added, then reading
  // the first bytes of each of the names it kept (regular files) in their
  // order, at most a window ahead of the files the run has reached. Starts
  // no reader when the directory is small or few descriptors are to spare.
  ReadAhead(int dirFd, std::shared_ptr<const ListedNames> names);
  // Stops the readers and waits for them; no descriptor of theirs is left.
  ~ReadAhead();
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;

  // The directory the readers read in, or -1 when none reads.
  int directory() const { return dirFd_; }
  // The run has opened one more file of the directory. Cheap: the run
  // calls it once a file, so it takes no lock unless readers wait for it.
  void Reached();

 private:
  void Read();
  // Reads the next files in the run's order until `until` of them are
  // taken, or the readers stop.
  void ReadFiles(std::size_t until, std::vector<unsigned char>& buffer);
  // Looks at every name added, in that order, shared among the readers.
  void LookAtEntries();
  bool ReadOne(const char* name, std::vector<unsigned char>& buffer);

  int dirFd_ = -1;
  std::shared_ptr<const ListedNames> names_;
  std::mutex mutex_;
  std::condition_variable moved_;
  // Where in the names as added the next look starts.
  std::atomic<std::size_t> nextLook_{0};
  std::size_t window_ = 0;
  std::size_t next_ = 0;
  // Counted by the run without the lock; read by the readers under it.
  std::atomic<std::size_t> reached_{0};
  // Readers asleep until the run moves on.
  std::atomic<std::size_t> waiting_{0};
  std::size_t cachedInARow_ = 0;
  // Set under the lock; read without it between looks.
  std::atomic<bool> stopping_{false};
  std::vector<std::thread> readers_;
};

}  // namespace mirnovet
