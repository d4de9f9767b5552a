// Runs one command and reports its wall time, its peak memory (the largest
// resident set of it and its descendants) and the CPU it used, so that the
// benchmark needs no outside timing tool.
//
// Usage: mirnovet_bench_measure [--repeat N] REPORT_FILE COMMAND [ARGUMENT...]
// The report is one line: "wall=SECONDS maxrss_kib=KIB user=SECONDS sys=SECONDS status=N".
// With --repeat the command runs N times in a row, for what takes only a
// few milliseconds (a start-up): the times are the sums, the status the
// first that is not 0.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

double Now() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

double Seconds(const timeval& value) {
  return static_cast<double>(value.tv_sec) + static_cast<double>(value.tv_usec) * 1e-6;
}

}  // namespace

int main(int argc, char** argv) {
  long repeat = 1;
  if (argc > 2 && std::strcmp(argv[1], "--repeat") == 0) {
    repeat = std::strtol(argv[2], nullptr, 10);
    argv += 2;
    argc -= 2;
  }
  if (argc < 3 || repeat < 1) {
    std::fprintf(stderr, "usage: %s [--repeat N] REPORT_FILE COMMAND [ARGUMENT...]\n", argv[0]);
    return 2;
  }
  const double start = Now();
  double user = 0, sys = 0;
  long maxrss = 0;
  int code = 0;
  for (long run = 0; run < repeat; ++run) {
    const pid_t child = ::fork();
    if (child < 0) {
      std::perror("fork");
      return 1;
    }
    if (child == 0) {
      ::execvp(argv[2], argv + 2);
      std::perror(argv[2]);
      ::_exit(127);
    }
    int status = 0;
    rusage usage{};
    while (::wait4(child, &status, 0, &usage) < 0) {
      if (errno != EINTR) {
        std::perror("wait4");
        return 1;
      }
    }
    const int runCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (code == 0) code = runCode;
    user += Seconds(usage.ru_utime);
    sys += Seconds(usage.ru_stime);
    if (usage.ru_maxrss > maxrss) maxrss = usage.ru_maxrss;
  }
  const double wall = Now() - start;
  std::FILE* report = std::fopen(argv[1], "w");
  if (report == nullptr) {
    std::perror(argv[1]);
    return 1;
  }
  std::fprintf(report, "wall=%.6f maxrss_kib=%ld user=%.3f sys=%.3f status=%d\n", wall, maxrss,
               user, sys, code);
  std::fclose(report);
  return code;
}
