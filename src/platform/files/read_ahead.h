// Reads a listed directory's files ahead of the run, several at once, so
// that a disk whose files are not yet in memory is read with many requests
// in flight rather than one archive at a time. It only warms the system's
// cache: what the run reads, and in what order, is unchanged.
#pragma once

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
  // Starts reading the first bytes of each of `names` (regular files of the
  // directory open as `dirFd`, which is duplicated) in their order, at most
  // a window ahead of the files the run has reached. Starts no reader when
  // the directory is small or few descriptors are to spare.
  ReadAhead(int dirFd, std::shared_ptr<const ListedNames> names);
  // Stops the readers and waits for them; no descriptor of theirs is left.
  ~ReadAhead();
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;

  // The directory the readers read in, or -1 when none reads.
  int directory() const { return dirFd_; }
  // The run has opened one more file of the directory.
  void Reached();
  // How many readers have been started so far.
  std::size_t Started();

 private:
  void Read();
  bool ReadOne(const char* name, std::vector<unsigned char>& buffer);
  // Starts every reader not yet started, unless the readers are stopping.
  void StartTheOthers();

  int dirFd_ = -1;
  std::shared_ptr<const ListedNames> names_;
  std::mutex mutex_;
  std::condition_variable moved_;
  std::size_t next_ = 0;
  std::size_t reached_ = 0;
  std::size_t cachedInARow_ = 0;
  bool stopping_ = false;
  std::size_t wanted_ = 0;  // readers allowed
  // Added to only under the mutex and before stopping_, so that it stands
  // still once the readers are told to stop.
  std::vector<std::thread> readers_;
};

}  // namespace mirnovet
