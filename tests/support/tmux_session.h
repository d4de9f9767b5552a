// End-to-end test harness: runs a program in a detached tmux pane of a
// private tmux server, types keys into it and reads the pane back.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mirnovet::testing {

struct TmuxOptions {
  std::vector<std::string> command{};  // argv of the program; run without a shell
  std::vector<std::string>
      environment{};               // "NAME=value" for the program (LC_ALL=C.UTF-8 by default)
  std::string workingDirectory{};  // empty: the test's own
  int columns = 80;
  int rows = 25;
};

inline constexpr std::chrono::milliseconds kDefaultWait{10000};

class TmuxSession {
 public:
  // Starts a private server with one pane running the command; the pane
  // stays after the program ends so that its exit status can be read.
  // Throws std::runtime_error when tmux fails.
  explicit TmuxSession(const TmuxOptions& options);
  // Kills the server and everything in it.
  ~TmuxSession();
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  // Keys by tmux name, one after the other: "Enter", "Escape", "Right",
  // "Left", "Up", "F1", "C-z", or a character.
  void SendKeys(const std::vector<std::string>& keyNames);
  // Types the text literally.
  void SendText(std::string_view text);

  // The pane's visible lines, each without trailing blanks, joined by "\n".
  std::string Capture();
  // The same with the SGR escape sequences of the cells' attributes.
  std::string CaptureWithAttributes();
  std::vector<std::string> CaptureLines();

  // Polls the pane until `text` shows (or `condition` holds); false when the
  // time runs out first.
  bool WaitForText(std::string_view text, std::chrono::milliseconds timeout = kDefaultWait);
  bool WaitUntil(const std::function<bool()>& condition,
                 std::chrono::milliseconds timeout = kDefaultWait);

  void Resize(int columns, int rows);

  // The process id of the program in the pane.
  pid_t ProgramPid();
  void Signal(int signalNumber);
  bool ProgramEnded();
  // Waits for the program to end: its exit status (128 + signal when a
  // signal killed it), or nothing when it was still running at the deadline.
  // The pane stays with what the program left on it.
  std::optional<int> WaitForExit(std::chrono::milliseconds timeout = kDefaultWait);

  // From now on, every byte the pane's program writes is appended to the
  // file at `path` as well.
  void RecordOutput(const std::string& path);

  // A tmux format expanded for the pane, e.g. "#{alternate_on}".
  std::string Query(const std::string& format);

 private:
  std::string Tmux(std::vector<std::string> arguments);
  std::string StatusFile() const;
  std::optional<int> ReadStatus() const;

  std::string directory_;  // holds the server's socket and configuration
  std::string socket_;
  std::vector<std::string> environment_;  // of the tmux client and server
};

}  // namespace mirnovet::testing
