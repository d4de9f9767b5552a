// The real binary: its command line, and its terminal handling in tmux
// (alternate screen, a too small window, signals, Ctrl-Z).
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <regex>
#include <set>
#include <sstream>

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
  // The usage overview, as --help begins and a wrong argument names it.
  const std::string usage =
      "mirnovet [--formats LIST] [--test] [--nested DEPTH] [--db FILE]\n"
      "                [--again] [DISK...]\n"
      "       mirnovet --batch [OPTION...] DISK...\n"
      "       mirnovet --db FILE [--json] --find PATTERN | --dups | --disks\n"
      "                                   | --export FILE | --import FILE\n"
      "       mirnovet --help | --version";
  const Case cases[] = {
      {{"--help"}, 0, "Usage: " + usage + "\n", ""},
      {{"--version"}, 0, "mirnovet 2.0.0\n", ""},
      {{"-x"}, 2, "", "mirnovet: unexpected argument '-x' (usage: " + usage + ")\n"},
      {{"--help", "extra"},
       2,
       "",
       "mirnovet: unexpected argument 'extra' (usage: " + usage + ")\n"},
      {{"--batch", "--version"}, 0, "mirnovet 2.0.0\n", ""},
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

// Under tmux and GNU screen an Esc and the key after it reach the program
// joined, as Alt, unless the multiplexer's escape wait is short: --help
// says which setting makes it so, on one line of at most 79 columns.
TEST(CommandLineTest, HelpTellsTheSettingsThatKeepEscApartUnderTmuxAndScreen) {
  const CommandResult result = RunCommand({kBinary, "--help"});
  std::istringstream lines(result.output);
  std::string line;
  std::string found;
  while (std::getline(lines, line)) {
    EXPECT_LE(line.size(), 79u) << line;
    if (line.find("TMUX") != std::string::npos) found = line;
  }
  EXPECT_NE(found.find("set -sg escape-time 10"), std::string::npos) << found;
  EXPECT_NE(found.find("maptimeout 10"), std::string::npos) << found;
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

// The program started only by an Enter in the pane, so that the terminal's
// settings and output can be taken from before it runs; the shell that
// started it writes the settings it left to `settings`.
TmuxOptions StartedByEnter(const TempTree& directory, const std::string& term,
                           const std::string& settings) {
  TmuxOptions options = ProgramOptions("sh", directory.path(), {"TERM=" + term});
  options.command = {"sh", "-c", "trap : INT; read line; \"$0\"; s=$?; stty -a >\"$1\"; exit $s",
                     kBinary, settings};
  return options;
}

// The program, started by the shell of StartedByEnter.
pid_t StartedProgram(TmuxSession& tmux) {
  const std::string shell = std::to_string(tmux.ProgramPid());
  pid_t pid = 0;
  tmux.WaitUntil([&] {
    return static_cast<bool>(std::ifstream("/proc/" + shell + "/task/" + shell + "/children") >>
                             pid);
  });
  return pid;
}

// The pane's terminal settings as `stty -a` shows them.
std::string TerminalSettings(TmuxSession& tmux) {
  return RunCommand({"stty", "-a", "-F", tmux.Query("#{pane_tty}")}).output;
}

std::string ReadWhole(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The last cursor-shape sequence (DECSCUSR, ESC [ n SP q) in `output`.
std::string LastCursorShape(const std::string& output) {
  const std::regex shape("\x1b\\[[0-9]* q");
  std::string last;
  for (auto it = std::sregex_iterator(output.begin(), output.end(), shape);
       it != std::sregex_iterator(); ++it) {
    last = it->str();
  }
  return last;
}

// However the program ends, the terminal's settings are as before it
// started, flow control included, and the cursor has the user's own shape
// (DECSCUSR 0), not the steady block of xterm's terminfo; so it has after
// a typed line as well.
TEST(TerminalTest, GivesBackTheCursorShapeAndTheTerminalSettingsOnEveryWayOut) {
  struct WayOut {
    const char* name;
    std::function<void(TmuxSession&)> leave;
    int exitStatus;
  };
  const auto typing = [](TmuxSession& tmux) {
    tmux.SendKeys({"S"});
    ASSERT_TRUE(WaitForRow(tmux, 4, "Redefine drive and path for archive files"));
    tmux.SendKeys({"c"});
    ASSERT_TRUE(WaitForRow(tmux, 4, "Enter new Drive and Path:"));
    tmux.SendText("C:\\");
  };
  const WayOut ways[] = {
      {"the quit question", [](TmuxSession& tmux) { QuitProgram(tmux); }, 0},
      {"SIGTERM while a line is typed",
       [&](TmuxSession& tmux) {
         typing(tmux);
         kill(StartedProgram(tmux), SIGTERM);
       },
       128 + SIGTERM},
      {"Ctrl-C while a line is typed",
       [&](TmuxSession& tmux) {
         typing(tmux);
         tmux.SendKeys({"C-c"});
       },
       128 + SIGINT},
  };
  for (const WayOut& way : ways) {
    SCOPED_TRACE(way.name);
    const TempTree directory;
    const std::string settings = directory.At("settings");
    TmuxSession tmux(StartedByEnter(directory, "xterm-256color", settings));
    const std::string before = TerminalSettings(tmux);
    ASSERT_NE(before.find(" ixon"), std::string::npos) << before;
    const std::string output = directory.At("output");
    tmux.RecordOutput(output);
    tmux.SendKeys({"Enter"});
    ASSERT_TRUE(WaitForRow(tmux, 1, kFirstRow));
    EXPECT_NE(TerminalSettings(tmux).find(" -ixon"), std::string::npos);
    way.leave(tmux);
    EXPECT_EQ(tmux.WaitForExit(), way.exitStatus);
    EXPECT_EQ(ReadWhole(settings), before);
    EXPECT_TRUE(tmux.WaitUntil([&] { return LastCursorShape(ReadWhole(output)) == "\x1b[0 q"; }))
        << ::testing::PrintToString(ReadWhole(output));
    EXPECT_EQ(ReadWhole(output).find("\x1b[2 q"), std::string::npos);
  }
}

TEST(TerminalTest, ALineThatEndsGivesTheCursorItsOwnShapeBack) {
  const TempTree directory;
  TmuxSession tmux(StartedByEnter(directory, "xterm-256color", directory.At("settings")));
  const std::string output = directory.At("output");
  tmux.RecordOutput(output);
  tmux.SendKeys({"Enter"});
  ASSERT_TRUE(WaitForRow(tmux, 4, "Change configuration"));
  tmux.SendKeys({"S"});
  ASSERT_TRUE(WaitForRow(tmux, 4, "Redefine drive and path for archive files"));
  tmux.SendKeys({"c"});
  ASSERT_TRUE(WaitForRow(tmux, 4, "Enter new Drive and Path:"));
  ASSERT_TRUE(tmux.WaitUntil([&] { return LastCursorShape(ReadWhole(output)) == "\x1b[3 q"; }));
  tmux.SendText("C:\\");
  tmux.SendKeys({"Enter"});
  ASSERT_TRUE(WaitForRow(tmux, 4, "Redefine drive and path of catalog files"));
  EXPECT_TRUE(tmux.WaitUntil([&] { return LastCursorShape(ReadWhole(output)) == "\x1b[0 q"; }));
  EXPECT_EQ(tmux.ProgramEnded(), false);
}

// Ctrl-S and Ctrl-Q are keys like any other: the screen never freezes.
TEST(TerminalTest, CtrlSDoesNotFreezeTheScreen) {
  const TempTree directory;
  TmuxSession tmux(ProgramOptions(kBinary, directory.path()));
  ASSERT_TRUE(WaitForRow(tmux, 4, "Change configuration"));
  tmux.SendKeys({"C-s", "Right"});
  EXPECT_TRUE(WaitForRow(tmux, 4, "List archives in archive path"));
  tmux.SendKeys({"C-q", "Right"});
  EXPECT_TRUE(WaitForRow(tmux, 4, "Add archived files to catalog"));
  EXPECT_EQ(tmux.Query("#{window_bell_flag}"), "1");
}

// Terminals that cannot hide the cursor: it waits in the bottom right
// corner rather than after whatever was printed last; where nothing
// blinks, the blinking words are bold and underlined.
TEST(TerminalTest, WithoutAHiddenCursorOrBlinkingTheScreenStaysReadable) {
  for (const std::string term : {"vt100", "xterm-mono"}) {
    SCOPED_TRACE(term);
    const TempTree directory;
    TmuxSession tmux(ProgramOptions(kBinary, directory.path(), {"TERM=" + term}));
    ASSERT_TRUE(WaitForRow(tmux, 4, "Change configuration"));
    EXPECT_EQ(tmux.Query("#{cursor_x},#{cursor_y}"), "79,24");
    tmux.SendKeys({"S"});
    ASSERT_TRUE(WaitForRow(tmux, 4, "Redefine drive and path for archive files"));
    tmux.SendKeys({"c"});
    ASSERT_TRUE(WaitForRow(tmux, 4, "Enter new Drive and Path:"));
    tmux.SendText("C:\\nosuch");
    EXPECT_TRUE(tmux.WaitUntil([&] { return tmux.Query("#{cursor_x},#{cursor_y}") == "35,3"; }));
    tmux.SendKeys({"Enter"});
    ASSERT_TRUE(WaitForRow(tmux, 3, "Subdirectory not found"));
    EXPECT_TRUE(tmux.WaitUntil([&] { return tmux.Query("#{cursor_x},#{cursor_y}") == "79,24"; }));
    const std::string attributes = tmux.CaptureWithAttributes();
    const std::size_t error = attributes.find("ERROR");
    ASSERT_NE(error, std::string::npos);
    // The attributes ERROR is drawn in: the SGR sequence just before it.
    const std::size_t sgr = attributes.rfind("\x1b[", error);
    ASSERT_NE(sgr, std::string::npos);
    std::string codes = attributes.substr(sgr + 2, attributes.find('m', sgr) - sgr - 2);
    std::replace(codes.begin(), codes.end(), ';', ' ');
    std::istringstream list(codes);
    std::set<int> shown{std::istream_iterator<int>(list), std::istream_iterator<int>()};
    SCOPED_TRACE(::testing::PrintToString(attributes.substr(sgr, error - sgr)));
    EXPECT_EQ(shown.count(7), 1u);  // reverse, as 112 is
    if (term == "xterm-mono") {
      EXPECT_EQ(shown.count(5), 0u);
      EXPECT_EQ(shown.count(4), 1u);  // underlined in place of the blink
      EXPECT_EQ(shown.count(1), 1u);  // and bold
    } else {
      EXPECT_EQ(shown.count(5), 1u);
    }
  }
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

// Terminals without an alternate screen keep what the program showed last.
// Quitting leaves them blank, though Y came at once after Q; a signal
// leaves the last frame with the cursor on a fresh line below it, at the
// left, where the shell then writes (the frame moves up by that line).
// Their terminfo pads some strings ($<2>): none of it is printed.
TEST(TerminalTest, WithoutAnAlternateScreenQuitClearsAndASignalLeavesAFreshLine) {
  for (const std::string term : {"vt100", "vt102", "linux"}) {
    for (const bool quit : {true, false}) {
      SCOPED_TRACE(term + (quit ? ", quit" : ", SIGTERM"));
      const TempTree directory;
      TmuxOptions options = ProgramOptions("sh", directory.path(), {"TERM=" + term});
      options.command = {"sh", "-c", "read line; \"$0\"; printf 'after %s' $?; read line", kBinary};
      TmuxSession tmux(options);
      const std::string output = directory.At("output");
      tmux.RecordOutput(output);
      tmux.SendKeys({"Enter"});
      ASSERT_TRUE(WaitForRow(tmux, 4, "Change configuration"));
      ASSERT_EQ(tmux.Query("#{alternate_on}"), "0");
      if (quit) {
        tmux.SendKeys({"Q", "y"});
        ASSERT_TRUE(tmux.WaitForText("after 0")) << tmux.Capture();
        EXPECT_EQ(tmux.Capture().find("MIRNOVET"), std::string::npos) << tmux.Capture();
      } else {
        kill(StartedProgram(tmux), SIGTERM);
        ASSERT_TRUE(tmux.WaitForText("after 143")) << tmux.Capture();
        EXPECT_EQ(PaneRow(tmux, 25), "after 143") << tmux.Capture();
        EXPECT_EQ(PaneRow(tmux, 2), "Setup  Directory  Go  Quit") << tmux.Capture();
      }
      EXPECT_EQ(ReadWhole(output).find("$<"), std::string::npos);
    }
  }
}

// Sent on in the background after a Ctrl-Z, the program stops again at
// once (it may not touch the terminal there) and writes nothing meanwhile:
// the shell keeps its terminal as it was, the keypad in its normal mode.
TEST(TerminalTest, SentOnInTheBackgroundWritesNothingToTheTerminal) {
  const TempTree directory;
  const std::string script =
      std::string(kBinary) +
      "; echo \"suspended $?\"; read line; bg; p=$(jobs -p);"
      " until [ \"$(cut -d' ' -f3 /proc/$p/stat)\" = T ]; do sleep 0.01; done;"
      " echo \"stopped again\"; read line; fg; echo \"ended $?\"; read line";
  TmuxOptions options = ProgramOptions("bash", directory.path());
  options.command = {"bash", "--norc", "--noprofile", "-m", "-c", script};
  TmuxSession tmux(options);
  ASSERT_TRUE(WaitForRow(tmux, 1, kFirstRow));
  tmux.SendKeys({"C-z"});
  ASSERT_TRUE(tmux.WaitForText("suspended 148"));
  EXPECT_EQ(tmux.Query("#{keypad_cursor_flag}#{keypad_flag}"), "00");
  const std::string output = directory.At("output");
  tmux.RecordOutput(output);
  tmux.SendKeys({"Enter"});
  ASSERT_TRUE(tmux.WaitForText("stopped again")) << tmux.Capture();
  EXPECT_EQ(tmux.Query("#{keypad_cursor_flag}#{keypad_flag}"), "00");
  EXPECT_EQ(ReadWhole(output).find('\x1b'), std::string::npos)
      << ::testing::PrintToString(ReadWhole(output));
  tmux.SendKeys({"Enter"});
  ASSERT_TRUE(WaitForRow(tmux, 1, kFirstRow));
  tmux.SendKeys({"Q"});
  ASSERT_TRUE(WaitForRow(tmux, 3, "No  Yes"));
  tmux.SendKeys({"Y"});
  EXPECT_TRUE(tmux.WaitForText("ended 0"));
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
  // The shell has its flow control back while the program is stopped.
  EXPECT_NE(TerminalSettings(tmux).find(" ixon"), std::string::npos);
  tmux.SendKeys({"Enter"});
  ASSERT_TRUE(tmux.WaitUntil([&] { return tmux.CaptureLines() == screen; }));
  EXPECT_NE(TerminalSettings(tmux).find(" -ixon"), std::string::npos);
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
