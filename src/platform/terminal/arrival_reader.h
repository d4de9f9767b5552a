// Takes the terminal's bytes as they arrive, on a thread of its own, and
// keeps each with its time of arrival: while the program is busy the
// bytes wait here with the times they were typed, where the kernel's
// buffer would have kept only their order.
#pragma once

#include <atomic>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/terminal/key_reader.h"

namespace mirnovet {

class ArrivalReader {
 public:
  // Starts reading `fd`. The thread takes no signal but the stop of a
  // read from the background (SIGTTIN), so that every handler runs on
  // the program's own thread and a signal held back there stays held.
  explicit ArrivalReader(int fd);
  // Stops the thread; bytes not taken are dropped.
  ~ArrivalReader();
  ArrivalReader(const ArrivalReader&) = delete;
  ArrivalReader& operator=(const ArrivalReader&) = delete;

  // The oldest byte not taken yet; nothing when none is waiting.
  std::optional<KeyInput::Arrived> Take();
  // Readable whenever bytes may have come since the last Take: for poll.
  int ReadyDescriptor() const { return ready_[0]; }
  // True once the terminal has hung up or closed: no more bytes will come.
  bool Gone() const { return gone_.load(); }

 private:
  void Run();
  void Wake();

  int fd_;
  int ready_[2] = {-1, -1};  // written by the thread when bytes came
  int stop_[2] = {-1, -1};   // written by the destructor
  std::mutex mutex_;
  std::deque<KeyInput::Arrived> bytes_;
  std::atomic<bool> gone_{false};
  std::thread thread_;
};

}  // namespace mirnovet
