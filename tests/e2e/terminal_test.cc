// The real binary: its command line, and its terminal handling in tmux
// (alternate screen, a too small window, signals, Ctrl-Z).
#include <gtest/gtest.h>
#include <signal.h>

#include "support/e2e_program.h"
#include "support/run_command.h"
#include "support/temp_tree.h"
#include "support/tmux_session.h"

namespace mirnovet::testing {
namespace {

constexpr const char* kBinary = kMirnovetBinary;
// Row 1 of the main screen: the title, and the mode word at column 72.
constexpr const char* kFirstRow =
    "MIRNOVET 2.0                                                           MENU";

// The program under a shell with job control, which says "suspended" and
// the status when the program stops, waits for Enter, then runs `fg` and
// says "ended" and the status.
TmuxOptions UnderJobControl(const std::string& directory) {
  const std::string script =
      std::string(kBinary) + "; echo \"suspended $?\"; read line; fg; echo \"ended $?\"; read line";
  TmuxOptions options = ProgramOptions("bash", directory);
  options.command = {"bash", "--norc", "--noprofile", "-m", "-c", script};
  return options;
}

TEST(CommandLineTest, AnswersHelpVersionAndRefusesOtherArguments) {
  struct Case {
    std::vector<std::string> arguments;
    int exitStatus;
    std::string outputStart;
    std::string error;
  };
  const Case cases[] = {
      {{"--help"},
       0,
       "Usage: mirnovet [DISK...]\n       mirnovet --batch [OPTION...] DISK...\n"
       "       mirnovet --help | --version\n",
       ""},
      {{"--version"}, 0, "mirnovet 2.0.0\n", ""},
      {{"-x"},
       2,
       "",
       "mirnovet: unexpected argument '-x' (usage: mirnovet [DISK...] | --help | --version)\n"},
      {{"--help", "extra"},
       2,
       "",
       "mirnovet: unexpected argument 'extra' (usage: mirnovet [DISK...] | --help | --version)\n"},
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

TEST(CommandLineTest, HelpAndVersionFailWhenTheirOutputCannotBeWritten) {
  for (const char* option : {"--help", "--version"}) {
    SCOPED_TRACE(option);
    const CommandResult result =
        RunCommand({"sh", "-c", std::string(kBinary) + " " + option + " >/dev/full"});
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.error, "mirnovet: cannot write to standard output: No space left on device\n");
  }
}

TEST(CommandLineTest, RefusesToStartWithoutTerminal) {
  const CommandResult result = RunCommand({kBinary});
  EXPECT_EQ(result.exitStatus, 2);
  EXPECT_EQ(result.output, "");
  EXPECT_EQ(result.error, "mirnovet: needs a terminal on standard input and output\n");
}

TEST(TerminalTest, UsesAlternateScreenAndRestoresTerminalOnQuit) {
  const TempTree directory;
  TmuxSession tmux(ProgramOptions(kBinary, directory.path()));
  ASSERT_TRUE(WaitForRow(tmux, 1, kFirstRow));
  EXPECT_EQ(tmux.Query("#{alternate_on}#{keypad_cursor_flag}"), "11");
  EXPECT_EQ(QuitProgram(tmux), 0);
  EXPECT_EQ(tmux.Query("#{alternate_on}#{keypad_cursor_flag}"), "00");
  EXPECT_EQ(tmux.Capture().find("MIRNOVET"), std::string::npos);
}

TEST(TerminalTest, TerminalThatCannotMoveItsCursorIsRefused) {
  const TempTree directory;
  TmuxOptions options = ProgramOptions("sh", directory.path(), {"TERM=dumb"});
  // tmux may blank a pane whose program ended at once: a shell keeps it a moment.
  options.command = {"sh", "-c", "\"$0\"; status=$?; sleep 1; exit $status", kBinary};
  TmuxSession tmux(options);
  EXPECT_TRUE(tmux.WaitForText(
      "mirnovet: cannot use this terminal: it cannot move its cursor (is TERM right?)"))
      << tmux.Capture();
  EXPECT_EQ(tmux.WaitForExit(), 1);
}

TEST(TerminalTest, SmallWindowShowsNoticeUntilItGrows) {
  const TempTree directory;
  TmuxOptions options = ProgramOptions(kBinary, directory.path());
  options.columns = 70;
  options.rows = 20;
  TmuxSession tmux(options);
  const std::vector<std::string> screen = StartScreen(DosPathOnC(directory.path()));
  ASSERT_TRUE(tmux.WaitForText(kSizeNotice));
  EXPECT_EQ(tmux.Capture(), kSizeNotice);
  // A narrower window shows the notice wrapped at blanks.
  tmux.Resize(40, 10);
  const std::vector<std::string> wrapped = {"Mirnovet needs a terminal of at least 80",
                                            "x 25 characters"};
  EXPECT_TRUE(tmux.WaitUntil([&] { return tmux.CaptureLines() == wrapped; }));
  EXPECT_EQ(tmux.CaptureLines(), wrapped);
  tmux.Resize(80, 25);
  ASSERT_TRUE(tmux.WaitUntil([&] { return tmux.CaptureLines() == screen; }));
  // Shrinking and growing again keeps the screen; a larger window shows it
  // at the top left.
  tmux.Resize(80, 24);
  ASSERT_TRUE(tmux.WaitForText(kSizeNotice));
  tmux.Resize(100, 30);
  EXPECT_TRUE(tmux.WaitUntil([&] { return tmux.CaptureLines() == screen; }));
  EXPECT_EQ(tmux.CaptureLines(), screen);
  EXPECT_EQ(tmux.ProgramEnded(), false);
}

TEST(TerminalTest, ExitSignalsRestoreTerminal) {
  for (const int signalNumber : {SIGTERM, SIGINT, SIGHUP, SIGUSR1, SIGUSR2, SIGALRM}) {
    SCOPED_TRACE(signalNumber);
    const TempTree directory;
    TmuxSession tmux(ProgramOptions(kBinary, directory.path()));
    ASSERT_TRUE(WaitForRow(tmux, 1, kFirstRow));
    ASSERT_EQ(tmux.Query("#{alternate_on}#{keypad_cursor_flag}"), "11");
    tmux.Signal(signalNumber);
    EXPECT_EQ(tmux.WaitForExit(), 128 + signalNumber);
    // The main screen is back and the keypad in its normal mode.
    EXPECT_EQ(tmux.Query("#{alternate_on}#{keypad_cursor_flag}"), "00");
    EXPECT_EQ(tmux.Capture().find("MIRNOVET"), std::string::npos);
  }
}

TEST(TerminalTest, CtrlCRestoresTerminal) {
  const TempTree directory;
  TmuxSession tmux(ProgramOptions(kBinary, directory.path()));
  ASSERT_TRUE(WaitForRow(tmux, 1, kFirstRow));
  tmux.SendKeys({"C-c"});
  EXPECT_EQ(tmux.WaitForExit(), 128 + SIGINT);
  EXPECT_EQ(tmux.Query("#{alternate_on}"), "0");
}

TEST(TerminalTest, CtrlZSuspendsAndResumedProgramRedrawsItself) {
  const TempTree directory;
  TmuxSession tmux(UnderJobControl(directory.path()));
  // The highlight moved before the suspension must still be there after it.
  ASSERT_TRUE(WaitForRow(tmux, 1, kFirstRow));
  tmux.SendKeys({"Right"});
  ASSERT_TRUE(WaitForRow(tmux, 4, "List archives in archive path"));
  std::vector<std::string> screen = tmux.CaptureLines();
  tmux.SendKeys({"C-z"});
  ASSERT_TRUE(tmux.WaitForText("suspended 148"));
  EXPECT_EQ(tmux.Query("#{alternate_on}"), "0");
  tmux.SendKeys({"Enter"});
  ASSERT_TRUE(tmux.WaitUntil([&] { return tmux.CaptureLines() == screen; }));
  EXPECT_EQ(CaptureGrid(tmux).RunAttribute(3, 8, 16), 112);
  // Keys work as before the suspension.
  tmux.SendKeys({"Q"});
  ASSERT_TRUE(WaitForRow(tmux, 3, "No  Yes"));
  tmux.SendKeys({"Y"});
  EXPECT_TRUE(tmux.WaitForText("ended 0"));
}

TEST(TerminalTest, ResumedInAShrunkenTerminalShowsTheSizeNotice) {
  const TempTree directory;
  TmuxSession tmux(UnderJobControl(directory.path()));
  ASSERT_TRUE(WaitForRow(tmux, 1, kFirstRow));
  tmux.SendKeys({"C-z"});
  ASSERT_TRUE(tmux.WaitForText("suspended 148"));
  tmux.Resize(70, 20);
  tmux.SendKeys({"Enter"});
  // No key comes between the resume and the notice.
  ASSERT_TRUE(tmux.WaitUntil([&] { return tmux.Capture() == kSizeNotice; })) << tmux.Capture();
  tmux.Resize(80, 25);
  ASSERT_TRUE(WaitForRow(tmux, 1, kFirstRow));
  tmux.SendKeys({"Q"});
  ASSERT_TRUE(WaitForRow(tmux, 3, "No  Yes"));
  tmux.SendKeys({"Y"});
  EXPECT_TRUE(tmux.WaitForText("ended 0"));
}

}  // namespace
}  // namespace mirnovet::testing
