// The curses terminal on a real pseudo-terminal: what the terminal sends
// for each key, and the PC key string that comes out.
#include "platform/terminal/curses_terminal.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "platform/process/write_all.h"

namespace mirnovet {
namespace {

using std::chrono::milliseconds;

// Runs `body` in a child process whose standard input and output are an
// 80 x 25 pseudo-terminal of type xterm-256color in a UTF-8 locale. Once
// the terminal is set up, `input` is typed into it; the result is what
// `body` returned. What the terminal was sent goes to `display` when given.
std::string RunOnPseudoTerminal(std::string_view input,
                                const std::function<std::string(CursesTerminal&)>& body,
                                std::string* display = nullptr) {
  int master = -1;
  int slave = -1;
  winsize size{};
  size.ws_row = kScreenRows;
  size.ws_col = kScreenColumns;
  if (openpty(&master, &slave, nullptr, nullptr, &size) != 0) throw std::runtime_error("openpty");
  int results[2];
  if (pipe(results) != 0) throw std::runtime_error("pipe");
  const pid_t pid = fork();
  if (pid == 0) {
    close(master);
    close(results[0]);
    dup2(slave, STDIN_FILENO);
    dup2(slave, STDOUT_FILENO);
    setenv("TERM", "xterm-256color", 1);
    setenv("LC_ALL", "C.UTF-8", 1);
    std::string result;
    {
      CursesTerminal terminal;
      WriteAll(results[1], "R");  // set up: the keys may come
      result = body(terminal);
    }
    WriteAll(results[1], result);
    _exit(0);
  }
  close(slave);
  close(results[1]);
  std::string received;
  pollfd fds[2] = {{master, POLLIN, 0}, {results[0], POLLIN, 0}};
  while (fds[1].fd >= 0) {
    poll(fds, 2, 5000);
    char buffer[4096];
    if (fds[0].revents != 0) {
      const ssize_t shown = read(master, buffer, sizeof buffer);
      if (shown <= 0) {
        fds[0].fd = -1;
      } else if (display != nullptr) {
        display->append(buffer, static_cast<std::size_t>(shown));
      }
    }
    if (fds[1].revents == 0) continue;
    const ssize_t n = read(results[0], buffer, sizeof buffer);
    if (n <= 0) {
      fds[1].fd = -1;
    } else {
      if (received.empty()) WriteAll(master, input);
      received.append(buffer, static_cast<std::size_t>(n));
    }
  }
  waitpid(pid, nullptr, 0);
  close(master);
  close(results[0]);
  return received.empty() ? "" : received.substr(1);  // without the "R"
}

// Each key string as its byte values, so that a failure reads well.
std::string Bytes(std::string_view text) {
  std::string out;
  for (unsigned char c : text) out += std::to_string(c) + " ";
  return out;
}

TEST(CursesTerminalTest, TurnsTerminalKeysIntoPcKeys) {
  struct Case {
    std::string typed;  // as xterm sends it in keypad mode
    std::string key;
  };
  const Case cases[] = {
      {"\x1bOA", std::string("\0H", 2)},
      {"\x1bOB", std::string("\0P", 2)},
      {"\x1bOD", std::string("\0K", 2)},
      {"\x1bOC", std::string("\0M", 2)},
      {"\x1bOH", std::string("\0G", 2)},
      {"\x1bOF", std::string("\0O", 2)},
      {"\x1b[5~", std::string("\0I", 2)},
      {"\x1b[6~", std::string("\0Q", 2)},
      {"\x1b[2~", std::string("\0R", 2)},
      {"\x1b[3~", std::string("\0S", 2)},
      {"\x1bOP", std::string("\0;", 2)},
      {"\x1b[21~", std::string("\0D", 2)},
      {"\n", "\r"},
      {"\r", "\r"},
      {"\x1bOM", "\r"},
      {"\x7f", "\b"},
      {"\b", "\b"},
      {"\t", "\t"},
      {"a", "a"},
      {"\xc3\xa9", "\x82"},                      // é
      {"\xe2\x95\x90", "\xcd"},                  // ═
      {"\xe2\x82\xac", std::string("\0\0", 2)},  // € has no code: a key without meaning
      {"z", "z"},
      {"\x1b[1;5D", std::string("\0s", 2)},  // Ctrl+Left, which TERM=xterm-256color names
      {"\x1b[1~", std::string("\0G", 2)},    // Home as tmux and PuTTY send it
      // An Esc sent with a key is its Alt: Alt+Q, Alt+comma, rxvt's Alt+Up.
      {"\x1bq", std::string("\0\x10", 2)},
      {"\x1b,", std::string("\0\x33", 2)},
      {"\x1b\x1bOA", std::string("\0\x98", 2)},
      {"\x1b", "\x1b"},  // a lone Esc, taken after the escape delay
  };
  std::string typed;
  std::string expected;
  for (const Case& c : cases) {
    typed += c.typed;
    expected += Bytes(c.key) + "| ";
  }
  const std::string got = RunOnPseudoTerminal(typed, [&](CursesTerminal& terminal) {
    std::string keys;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
      keys += Bytes(terminal.ReadKey(milliseconds(5000))) + "| ";
    }
    return keys;
  });
  EXPECT_EQ(got, expected);
}

TEST(CursesTerminalTest, ReturnsNothingWhenNoKeyComesInTime) {
  const std::string got = RunOnPseudoTerminal("", [](CursesTerminal& terminal) {
    return "[" + terminal.ReadKey(milliseconds(0)) + "][" + terminal.ReadKey(milliseconds(30)) +
           "]";
  });
  EXPECT_EQ(got, "[][]");
}

TEST(CursesTerminalTest, TypingCursorTakesItsShapeAndGivesItBack) {
  std::string display;
  RunOnPseudoTerminal(
      "",
      [](CursesTerminal& terminal) {
        const CellGrid cells{};
        for (const CursorShape shape :
             {CursorShape::kUnderline, CursorShape::kHalfBlock, CursorShape::kUnderline}) {
          terminal.Refresh({cells, 4, 27, shape});
        }
        return std::string();
      },
      &display);
  // xterm-256color's Ss with the blinking underline and block, then the
  // user's own shape (DECSCUSR 0), not the steady block of its Se.
  const std::size_t underline = display.find("\x1b[3 q");
  const std::size_t block = display.find("\x1b[1 q");
  ASSERT_NE(underline, std::string::npos) << ::testing::PrintToString(display);
  ASSERT_NE(block, std::string::npos);
  EXPECT_LT(underline, block);
  EXPECT_NE(display.find("\x1b[3 q", block), std::string::npos);
  EXPECT_NE(display.rfind("\x1b[0 q"), std::string::npos);
  EXPECT_GT(display.rfind("\x1b[0 q"), display.rfind("\x1b[3 q"));
  EXPECT_EQ(display.find("\x1b[2 q"), std::string::npos);
}

}  // namespace
}  // namespace mirnovet
