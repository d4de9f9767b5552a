// The real binary: its command line, and its terminal handling in tmux
// (start, a too small window, signals, Ctrl-Z).
#include <gtest/gtest.h>
#include <signal.h>

#include "support/run_command.h"
#include "support/tmux_session.h"

namespace mirnovet::testing {
namespace {

constexpr const char* kBinary = MIRNOVET_BINARY;
constexpr const char* kSizeNotice = "Mirnovet needs a terminal of at least 80 x 25 characters";

TEST(CommandLineTest, AnswersHelpVersionAndRefusesOtherArguments) {
  struct Case {
    std::vector<std::string> arguments;
    int exitStatus;
    std::string outputStart;
    std::string error;
  };
  const Case cases[] = {
      {{"--help"}, 0, "Usage: mirnovet [--help | --version]\n", ""},
      {{"--version"}, 0, "mirnovet 2.0.0\n", ""},
      {{"-x"},
       2,
       "",
       "mirnovet: unexpected argument '-x' (usage: mirnovet [--help | --version])\n"},
      {{"--help", "extra"},
       2,
       "",
       "mirnovet: unexpected argument '--help' (usage: mirnovet [--help | --version])\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> argv = {kBinary};
    argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
    const CommandResult result = RunCommand(argv);
    SCOPED_TRACE(c.arguments[0]);
    EXPECT_EQ(result.exitStatus, c.exitStatus);
    EXPECT_EQ(result.output.substr(0, c.outputStart.size()), c.outputStart);
    EXPECT_EQ(result.error, c.error);
  }
}

TEST(CommandLineTest, RefusesToStartWithoutTerminal) {
  const CommandResult result = RunCommand({kBinary});
  EXPECT_EQ(result.exitStatus, 2);
  EXPECT_EQ(result.output, "");
  EXPECT_EQ(result.error, "mirnovet: needs a terminal on standard input and output\n");
}

TEST(TerminalTest, ShowsScreenAndEndsNormallyOnKey) {
  TmuxSession tmux({.command = {kBinary}});
  ASSERT_TRUE(tmux.WaitForText("MIRNOVET 2.0"));
  EXPECT_EQ(tmux.CaptureLines().front(), "MIRNOVET 2.0");
  EXPECT_EQ(tmux.Query("#{alternate_on}"), "1");
  tmux.SendKeys({"Enter"});
  EXPECT_EQ(tmux.WaitForExit(), 0);
  EXPECT_EQ(tmux.Query("#{alternate_on}#{keypad_cursor_flag}"), "00");
}

TEST(TerminalTest, SmallWindowShowsNoticeUntilItGrows) {
  TmuxSession tmux({.command = {kBinary}, .columns = 70, .rows = 20});
  ASSERT_TRUE(tmux.WaitForText(kSizeNotice));
  EXPECT_EQ(tmux.Capture(), kSizeNotice);
  tmux.Resize(80, 25);
  ASSERT_TRUE(tmux.WaitForText("MIRNOVET 2.0"));
  EXPECT_EQ(tmux.CaptureLines().front(), "MIRNOVET 2.0");
  // Shrinking and growing again keeps the screen; a larger window shows it
  // at the top left.
  tmux.Resize(80, 24);
  ASSERT_TRUE(tmux.WaitForText(kSizeNotice));
  tmux.Resize(100, 30);
  ASSERT_TRUE(tmux.WaitForText("MIRNOVET 2.0"));
  EXPECT_EQ(tmux.Capture(), "MIRNOVET 2.0");
  EXPECT_EQ(tmux.ProgramEnded(), false);
}

TEST(TerminalTest, ExitSignalsRestoreTerminal) {
  for (const int signalNumber : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(signalNumber);
    TmuxSession tmux({.command = {kBinary}});
    ASSERT_TRUE(tmux.WaitForText("MIRNOVET 2.0"));
    ASSERT_EQ(tmux.Query("#{alternate_on}#{keypad_cursor_flag}"), "11");
    tmux.Signal(signalNumber);
    EXPECT_EQ(tmux.WaitForExit(), 128 + signalNumber);
    // The main screen is back and the keypad in its normal mode.
    EXPECT_EQ(tmux.Query("#{alternate_on}#{keypad_cursor_flag}"), "00");
    EXPECT_EQ(tmux.Capture().find("MIRNOVET"), std::string::npos);
  }
}

TEST(TerminalTest, CtrlCRestoresTerminal) {
  TmuxSession tmux({.command = {kBinary}});
  ASSERT_TRUE(tmux.WaitForText("MIRNOVET 2.0"));
  tmux.SendKeys({"C-c"});
  EXPECT_EQ(tmux.WaitForExit(), 128 + SIGINT);
  EXPECT_EQ(tmux.Query("#{alternate_on}"), "0");
}

TEST(TerminalTest, CtrlZSuspendsAndResumedProgramRedrawsItself) {
  // Job control needs a shell that has it; this one waits for Enter
  // between the suspension and `fg`.
  const std::string script =
      std::string(kBinary) + "; echo \"suspended $?\"; read line; fg; echo \"ended $?\"; read line";
  TmuxSession tmux({.command = {"bash", "--norc", "--noprofile", "-m", "-c", script}});
  ASSERT_TRUE(tmux.WaitForText("MIRNOVET 2.0"));
  tmux.SendKeys({"C-z"});
  ASSERT_TRUE(tmux.WaitForText("suspended 148"));
  EXPECT_EQ(tmux.Query("#{alternate_on}"), "0");
  tmux.SendKeys({"Enter"});
  ASSERT_TRUE(tmux.WaitUntil([&] { return tmux.CaptureLines().front() == "MIRNOVET 2.0"; }));
  // Keys work as before the suspension: the first one ends the program.
  tmux.SendKeys({"Up"});
  ASSERT_TRUE(tmux.WaitForText("ended 0"));
}

}  // namespace
}  // namespace mirnovet::testing
