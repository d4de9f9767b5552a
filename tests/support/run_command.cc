// fork, exec and two pipes, read until both close.
#include "support/run_command.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <stdexcept>

namespace mirnovet::testing {
namespace {

// Runs a program in a forked child and collects what it writes. RunCommand makes one pipe for each
// output stream, the child wires them up in ExecChild, and the parent reads both in DrainPipes
// before it waits for the child. That order matters: a child blocked on a full pipe would never
// exit, so waiting first could hang.
[[noreturn]] void ExecChild(const std::vector<std::string>& argv,
                            const std::vector<std::string>& environment, int outFd, int errFd) {
  const int nullFd = open("/dev/null", O_RDONLY);
  dup2(nullFd, STDIN_FILENO);
  // The copies made by dup2 lack the pipes' close-on-exec flag, so they stay open in the new
  // program while the originals close.
  dup2(outFd, STDOUT_FILENO);
  dup2(errFd, STDERR_FILENO);
  for (const std::string& entry : environment) {
    if (entry.find('=') == std::string::npos) {
      unsetenv(entry.c_str());
    } else {
      // putenv keeps the pointer itself, so the strings must live until execvp replaces the
      // process.
      putenv(const_cast<char*>(entry.c_str()));
    }
  }
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  execvp(args[0], args.data());
  // Reached only when execvp fails. _exit skips the exit handlers and stream buffers inherited
  // from the parent.
  _exit(127);
}

// Reads both pipes to their end without letting either fill up.
void DrainPipes(int outFd, int errFd, CommandResult& result) {
  pollfd fds[2] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
  std::string* sinks[2] = {&result.output, &result.error};
  int open = 2;
  while (open > 0) {
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error("poll failed");
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[4096];
      const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(n));
      } else if (n < 0 && errno == EINTR) {
        continue;
      } else {
        close(fds[i].fd);
        // poll ignores an entry with a negative descriptor.
        fds[i].fd = -1;
        --open;
      }
    }
  }
}

}  // namespace

CommandResult RunCommand(const std::vector<std::string>& argv,
                         const std::vector<std::string>& environment) {
  int outPipe[2];
  int errPipe[2] = {-1, -1};
  if (pipe2(outPipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  auto closeAll = [&] {
    for (const int fd : {outPipe[0], outPipe[1], errPipe[0], errPipe[1]}) {
      if (fd >= 0) close(fd);
    }
  };
  if (pipe2(errPipe, O_CLOEXEC) != 0) {
    closeAll();
    throw std::runtime_error("pipe failed");
  }
  const pid_t pid = fork();
  if (pid < 0) {
    closeAll();
    throw std::runtime_error("fork failed");
  }
  if (pid == 0) ExecChild(argv, environment, outPipe[1], errPipe[1]);
  // While the parent held a write end, read would never report the end of the stream and
  // DrainPipes would not return.
  close(outPipe[1]);
  close(errPipe[1]);
  CommandResult result;
  DrainPipes(outPipe[0], errPipe[0], result);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) throw std::runtime_error("waitpid failed");
  }
  result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

}  // namespace mirnovet::testing
