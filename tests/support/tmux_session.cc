// The tmux harness: every operation is one tmux command against a private
// socket in a fresh temporary directory.
#include "support/tmux_session.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "support/run_command.h"

namespace mirnovet::testing {
namespace {

// Runs a program in a detached tmux session and lets a test type into it, read its screen and wait
// for its end. The constructor creates a directory for the socket, the configuration and the
// status file, then starts the session. Later operations go through Tmux, which adds the socket
// and turns a failed command into an exception. Waiting is done by polling in WaitUntil, and the
// program's exit status is read from the status file rather than asked of tmux.
constexpr auto kPollInterval = std::chrono::milliseconds(20);
constexpr const char* kTarget = "mirnovet";

// Picks tmux-256color only if its terminfo entry is readable in one of the two directories, since
// programs in the pane look their terminal up there.
std::string PaneTerminal() {
  for (const char* path :
       {"/usr/share/terminfo/t/tmux-256color", "/lib/terminfo/t/tmux-256color"}) {
    if (access(path, R_OK) == 0) return "tmux-256color";
  }
  return "screen";
}

// tmux refuses to run without a usable TERM, and CI often has none.
std::string ClientTerminal() {
  const char* term = std::getenv("TERM");
  if (term == nullptr || *term == '\0' || std::string_view(term) == "dumb") return "xterm-256color";
  return term;
}

// Strips every trailing newline, so blank rows at the bottom of a capture disappear too.
std::string TrimNewline(std::string text) {
  while (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

}  // namespace

TmuxSession::TmuxSession(const TmuxOptions& options) {
  char pattern[] = "/tmp/mirnovet-tmux-XXXXXX";
  if (mkdtemp(pattern) == nullptr) throw std::runtime_error("mkdtemp failed");
  directory_ = pattern;
  socket_ = directory_ + "/socket";
  // The bare names make RunCommand unset those variables, so a test started inside tmux does not
  // pass on that session's identity.
  environment_ = {"TERM=" + ClientTerminal(), "LC_ALL=C.UTF-8", "TMUX", "TMUX_PANE"};
  const std::string config = directory_ + "/tmux.conf";
  // The unnamed stream is closed at the end of this statement, so the file is complete before tmux
  // reads it. remain-on-exit keeps the last screen readable after the program ends, and without a
  // status line the pane gets all the rows.
  std::ofstream(config) << "set -g default-terminal " << PaneTerminal() << "\n"
                        << "set -g remain-on-exit on\n"
                        << "set -g status off\n"
                        << "set -g history-limit 0\n";
  std::vector<std::string> arguments = {"-f",          config,
                                        "new-session", "-d",
                                        "-s",          kTarget,
                                        "-x",          std::to_string(options.columns),
                                        "-y",          std::to_string(options.rows)};
  if (!options.workingDirectory.empty()) {
    arguments.insert(arguments.end(), {"-c", options.workingDirectory});
  }
  // tmux itself does not always learn the exit status of a pane's process,
  // so a small shell runs the program and writes its status to a file. Its
  // traps keep it alive for that when Ctrl-C or a signal reaches it too.
  arguments.insert(
      arguments.end(),
      {"--", "sh", "-c", "trap : INT TERM HUP; status=$1; shift; \"$@\"; echo $? >\"$status\"",
       "sh", StatusFile(), "env", "LC_ALL=C.UTF-8"});
  // env reads leading NAME=value words as settings and the first other word as the program, so
  // these must come before the command.
  arguments.insert(arguments.end(), options.environment.begin(), options.environment.end());
  arguments.insert(arguments.end(), options.command.begin(), options.command.end());
  Tmux(arguments);
}

TmuxSession::~TmuxSession() {
  // Called directly because Tmux would throw on a failure, such as a server that is already gone,
  // and this is a destructor.
  RunCommand({"tmux", "-S", socket_, "kill-server"}, environment_);
  unlink(socket_.c_str());
  unlink(StatusFile().c_str());
  unlink((directory_ + "/tmux.conf").c_str());
  // rmdir removes only an empty directory, hence the unlinks first.
  rmdir(directory_.c_str());
}

std::string TmuxSession::Tmux(std::vector<std::string> arguments) {
  // Four words go in front, so arguments[4] below is the first word the caller passed.
  arguments.insert(arguments.begin(), {"tmux", "-u", "-S", socket_});
  const CommandResult result = RunCommand(arguments, environment_);
  if (result.exitStatus != 0) {
    throw std::runtime_error("tmux " + arguments[4] + " failed: " + result.error);
  }
  return result.output;
}

void TmuxSession::SendKeys(const std::vector<std::string>& keyNames) {
  std::vector<std::string> arguments = {"send-keys", "-t", kTarget};
  arguments.insert(arguments.end(), keyNames.begin(), keyNames.end());
  Tmux(arguments);
}

void TmuxSession::SendText(std::string_view text) {
  // With -l the text is typed literally: "Enter" arrives as five letters, whereas SendKeys would
  // press the key.
  Tmux({"send-keys", "-t", kTarget, "-l", std::string(text)});
}

std::string TmuxSession::Capture() {
  return TrimNewline(Tmux({"capture-pane", "-p", "-t", kTarget}));
}

std::string TmuxSession::CaptureWithAttributes() {
  return TrimNewline(Tmux({"capture-pane", "-p", "-e", "-t", kTarget}));
}

// Can return fewer lines than the pane has rows, as Capture drops blank ones at the bottom. A
// blank screen gives one empty line.
std::vector<std::string> TmuxSession::CaptureLines() {
  std::vector<std::string> lines;
  const std::string text = Capture();
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

bool TmuxSession::WaitForText(std::string_view text, std::chrono::milliseconds timeout) {
  return WaitUntil([&] { return Capture().find(text) != std::string::npos; }, timeout);
}

bool TmuxSession::WaitUntil(const std::function<bool()>& condition,
                            std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    // Tested before the deadline, so the condition runs at least once even with a timeout of zero.
    if (condition()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(kPollInterval);
  }
}

void TmuxSession::Resize(int columns, int rows) {
  Tmux({"resize-window", "-t", kTarget, "-x", std::to_string(columns), "-y", std::to_string(rows)});
}

std::string TmuxSession::StatusFile() const {
  return directory_ + "/status";
}

pid_t TmuxSession::ProgramPid() {
  // The pane runs the shell that waits for the program: its one child.
  const std::string shell = TrimNewline(Tmux({"list-panes", "-t", kTarget, "-F", "#{pane_pid}"}));
  const std::string children = "/proc/" + shell + "/task/" + shell + "/children";
  pid_t pid = 0;
  // The list is empty until the shell has forked; extraction then fails and the wait goes on. env
  // becomes the program by exec, so the pid found stays valid for it.
  WaitUntil([&] { return static_cast<bool>(std::ifstream(children) >> pid); });
  // A pid of 0 must not reach Signal, where kill would take it as the test's own process group.
  if (pid == 0) throw std::runtime_error("the program in the pane did not start");
  return pid;
}

void TmuxSession::Signal(int signalNumber) {
  kill(ProgramPid(), signalNumber);
}

bool TmuxSession::ProgramEnded() {
  return ReadStatus().has_value();
}

std::optional<int> TmuxSession::ReadStatus() const {
  int status = 0;
  // The shell writes the file in one go, ended by a newline.
  std::ifstream file(StatusFile());
  std::string text;
  // Reaching the end of the file means that no newline was found, so the status is not complete:
  // "0" alone gives no value, "0" with a newline gives 0.
  if (!std::getline(file, text) || file.eof()) return std::nullopt;
  status = std::stoi(text);
  return status;
}

std::optional<int> TmuxSession::WaitForExit(std::chrono::milliseconds timeout) {
  // The result is not needed: after a timeout ReadStatus finds no complete status and returns an
  // empty optional.
  WaitUntil([&] { return ProgramEnded(); }, timeout);
  return ReadStatus();
}

void TmuxSession::RecordOutput(const std::string& path) {
  // The shell that tmux starts sees the path in single quotes, so it must not contain one. Output
  // is appended to what the file already holds.
  Tmux({"pipe-pane", "-O", "-t", kTarget, "cat >>'" + path + "'"});
}

std::string TmuxSession::Query(const std::string& format) {
  return TrimNewline(Tmux({"display-message", "-p", "-t", kTarget, format}));
}

}  // namespace mirnovet::testing
