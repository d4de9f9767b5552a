// Times a run that ends by deleting a file: watches DIR with inotify, runs
// COMMAND (the key press that starts the run), and prints the seconds from
// just before COMMAND until NAME (compared without regard to case) is
// deleted from DIR. The kernel wakes it at the deletion itself, so the time
// has no polling interval in it.
//
// Usage: mirnovet_bench_await_deletion DIR NAME TIMEOUT_SECONDS COMMAND [ARGUMENT...]
// Exit status 1 when the file was not deleted within the timeout.
#include <poll.h>
#include <strings.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

double Now() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Runs the command to its end; false when it could not run or failed.
bool Run(char** command) {
  const pid_t child = ::fork();
  if (child < 0) return false;
  if (child == 0) {
    ::execvp(command[0], command);
    std::perror(command[0]);
    ::_exit(127);
  }
  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return false;
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: %s DIR NAME TIMEOUT_SECONDS COMMAND [ARGUMENT...]\n", argv[0]);
    return 2;
  }
  const char* name = argv[2];
  const double timeout = std::atof(argv[3]);
  const int watcher = ::inotify_init1(IN_CLOEXEC);
  if (watcher < 0 || ::inotify_add_watch(watcher, argv[1], IN_DELETE | IN_MOVED_FROM) < 0) {
    std::perror(argv[1]);
    return 2;
  }
  const double start = Now();
  if (!Run(argv + 4)) {
    std::fprintf(stderr, "%s failed\n", argv[4]);
    return 2;
  }
  alignas(inotify_event) char events[64 * 1024];
  for (;;) {
    const double left = start + timeout - Now();
    pollfd ready{.fd = watcher, .events = POLLIN, .revents = 0};
    const int polled = left <= 0 ? 0 : ::poll(&ready, 1, static_cast<int>(left * 1000) + 1);
    if (polled < 0 && errno == EINTR) continue;
    if (polled <= 0) return 1;
    const ssize_t got = ::read(watcher, events, sizeof events);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return 2;
    const double end = Now();
    for (ssize_t at = 0; at < got;) {
      const auto* event = reinterpret_cast<const inotify_event*>(events + at);
      if (event->len > 0 && ::strcasecmp(event->name, name) == 0) {
        std::printf("%.6f\n", end - start);
        return 0;
      }
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }
}
