// The reading thread: poll, read what came, stamp it, wake the program.
#include "platform/terminal/arrival_reader.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace mirnovet {
namespace {

constexpr std::size_t kChunk = 256;

// Blocks every signal but SIGTTIN on the calling thread for its lifetime,
// and gives back the mask from before.
class AllSignalsBlocked {
 public:
  AllSignalsBlocked() {
    sigset_t all;
    sigfillset(&all);
    // A read from the background must stop the program, as it stops any
    // program that reads its terminal there; blocked, it fails instead.
    sigdelset(&all, SIGTTIN);
    pthread_sigmask(SIG_SETMASK, &all, &saved_);
  }
  ~AllSignalsBlocked() { pthread_sigmask(SIG_SETMASK, &saved_, nullptr); }
  AllSignalsBlocked(const AllSignalsBlocked&) = delete;
  AllSignalsBlocked& operator=(const AllSignalsBlocked&) = delete;

 private:
  sigset_t saved_{};
};

}  // namespace

ArrivalReader::ArrivalReader(int fd) : fd_(fd) {
  if (pipe2(ready_, O_CLOEXEC | O_NONBLOCK) != 0 || pipe2(stop_, O_CLOEXEC) != 0) {
    throw std::runtime_error("cannot make a pipe for the terminal's keys");
  }
  const AllSignalsBlocked blocked;
  thread_ = std::thread([this] { Run(); });
}

ArrivalReader::~ArrivalReader() {
  const char stop = 's';
  while (write(stop_[1], &stop, 1) < 0 && errno == EINTR) {
  }
  thread_.join();
  for (const int descriptor : {ready_[0], ready_[1], stop_[0], stop_[1]}) close(descriptor);
}

std::optional<KeyInput::Arrived> ArrivalReader::Take() {
  // The wake-ups so far are emptied before the bytes are looked at: bytes
  // that come after the look wake the next poll.
  char drained[64];
  while (read(ready_[0], drained, sizeof drained) > 0) {
  }
  const std::lock_guard lock(mutex_);
  if (bytes_.empty()) return std::nullopt;
  const KeyInput::Arrived oldest = bytes_.front();
  bytes_.pop_front();
  return oldest;
}

void ArrivalReader::Wake() {
  const char wake = 'w';
  const ssize_t written = write(ready_[1], &wake, 1);
  static_cast<void>(written);  // a full pipe wakes the program already
}

void ArrivalReader::Run() {
  for (;;) {
    pollfd fds[2] = {{fd_, POLLIN, 0}, {stop_[0], POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (fds[1].revents != 0) return;
    if (fds[0].revents == 0) continue;
    unsigned char chunk[kChunk];
    const ssize_t n = read(fd_, chunk, sizeof chunk);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) break;
    const KeyInput::Clock::time_point arrival = KeyInput::Clock::now();
    {
      const std::lock_guard lock(mutex_);
      for (ssize_t i = 0; i < n; ++i) bytes_.push_back({chunk[i], arrival});
    }
    Wake();
  }
  // Hung up or closed: the program learns it at its next look.
  gone_.store(true);
  Wake();
  pollfd stop{stop_[0], POLLIN, 0};
  while (poll(&stop, 1, -1) < 0 && errno == EINTR) {
  }
}

}  // namespace mirnovet
