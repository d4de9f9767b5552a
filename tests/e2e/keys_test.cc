// The real binary in tmux under the TERM values people really have: the
// bytes of keys that TERM does not describe must not act as other keys,
// nor keys typed while it was busy, nor the pieces of a stalled sequence.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <thread>

#include "support/arc_corpus.h"
#include "support/e2e_program.h"
#include "support/temp_tree.h"
#include "support/tmux_session.h"

namespace mirnovet::testing {
namespace {

constexpr const char* kTerms[] = {"screen", "xterm-256color"};
constexpr const char* kMainNames = "Setup  Directory  Go  Quit";

TmuxOptions OptionsWithTerm(const TempTree& directory, const std::string& term) {
  return ProgramOptions(kMirnovetBinary, directory.path(), {"TERM=" + term});
}

TEST(KeysTest, ModifiedAndUnknownKeysAtTheMainMenuOnlySoundTheTone) {
  for (const std::string term : kTerms) {
    SCOPED_TRACE(term);
    const TempTree directory;
    TmuxSession tmux(OptionsWithTerm(directory, term));
    ASSERT_TRUE(WaitForRow(tmux, 4, "Change configuration"));
    std::vector<std::string> expected = tmux.CaptureLines();
    ASSERT_EQ(tmux.Query("#{window_bell_flag}"), "0");
    // Ctrl+Left and Ctrl+Right as xterm, tmux and rxvt send them, Ctrl+F2
    // as older xterms do, Shift+F1, Ctrl+Home, Home and End as tmux sends
    // them, and sequences that name no key: were any of them read in
    // pieces, its letters would choose Directory, Setup, Quit or Go.
    tmux.SendText(
        "\x1b[1;5D\x1b[1;5C\x1bOd\x1bOc\x1bO5Q\x1b[1;2P\x1b[1;5H\x1b[1~\x1b[4~\x1b[1;5X\x1b[?"
        "1;2S\x1bOG");
    tmux.SendKeys({"C-Left", "C-Right", "S-F1", "M-Up"});
    // One Right afterwards shows that nothing else moved or opened.
    tmux.SendKeys({"Right"});
    ASSERT_TRUE(WaitForRow(tmux, 4, "List archives in archive path")) << tmux.Capture();
    expected[3] = "List archives in archive path";
    EXPECT_EQ(tmux.CaptureLines(), expected);
    EXPECT_EQ(CaptureGrid(tmux).RunAttribute(3, 8, 16), 112);
    EXPECT_EQ(tmux.Query("#{window_bell_flag}"), "1");
    EXPECT_EQ(tmux.ProgramEnded(), false);
  }
}

TEST(KeysTest, HomeAndEndEditATypedLineInEachSpelling) {
  struct Spelling {
    const char* home;
    const char* end;
  };
  // tmux and PuTTY, rxvt, xterm, xterm in keypad mode.
  const Spelling spellings[] = {
      {"\x1b[1~", "\x1b[4~"}, {"\x1b[7~", "\x1b[8~"}, {"\x1b[H", "\x1b[F"}, {"\x1bOH", "\x1bOF"}};
  for (const std::string term : kTerms) {
    SCOPED_TRACE(term);
    const TempTree directory;
    TmuxSession tmux(OptionsWithTerm(directory, term));
    ASSERT_TRUE(WaitForRow(tmux, 4, "Change configuration"));
    tmux.SendKeys({"S"});
    ASSERT_TRUE(WaitForRow(tmux, 4, "Redefine drive and path for archive files"));
    tmux.SendKeys({"c"});
    ASSERT_TRUE(WaitForRow(tmux, 4, "Enter new Drive and Path:"));
    // Insert mode, so that what goes in at the start pushes the rest on.
    std::string line = "mid";
    tmux.SendText("\x1b[2~" + line);
    for (const Spelling& spelling : spellings) {
      tmux.SendText(std::string(spelling.home) + "<" + spelling.end + ">");
      line = "<" + line + ">";
    }
    // tmux's own Home and End, and Ctrl+Left, which moves nothing.
    tmux.SendKeys({"Home", "[", "End", "C-Left", "]"});
    line = "[" + line + "]";
    EXPECT_TRUE(WaitForRow(tmux, 4, "Enter new Drive and Path: " + line)) << tmux.Capture();
  }
}

// Alt as terminals send it, an Esc together with the key: macOS's
// Option+Left, Alt+Backspace, PuTTY's and rxvt's Alt+Left, xterm's. None
// means anything in a typed line, so the line stays as it was, the caret
// too; nor does Alt+A in the Setup menu, whose A would open Archives.
TEST(KeysTest, AltKeysLeaveATypedLineAndTheMenusAlone) {
  for (const std::string term : kTerms) {
    SCOPED_TRACE(term);
    const TempTree directory;
    TmuxSession tmux(OptionsWithTerm(directory, term));
    ASSERT_TRUE(WaitForMenu(tmux, kMainNames, "Change configuration"));
    tmux.SendKeys({"S"});
    ASSERT_TRUE(WaitForRow(tmux, 4, "Redefine drive and path for archive files"));
    const std::vector<std::string> setup = tmux.CaptureLines();
    tmux.SendText(
        "\x1b"
        "a");
    tmux.SendKeys({"M-a", "M-A"});
    tmux.SendKeys({"Right"});
    ASSERT_TRUE(WaitForRow(tmux, 4, "Redefine drive and path of catalog files"));
    EXPECT_EQ(tmux.Query("#{window_bell_flag}"), "1");
    EXPECT_EQ(PaneRow(tmux, 3), setup[2]);
    tmux.SendKeys({"c"});
    ASSERT_TRUE(WaitForRow(tmux, 4, "Enter new Drive and Path:"));
    tmux.SendText("ABCD");
    tmux.SendKeys({"Left", "Left"});
    for (const char* alt : {"\x1b"
                            "b",
                            "\x1b\x7f", "\x1b\x1b[D", "\x1b[1;3D"})
      tmux.SendText(alt);
    tmux.SendKeys({"M-Left", "M-b", "F1", "Up"});
    tmux.SendText("x");
    EXPECT_TRUE(WaitForRow(tmux, 4, "Enter new Drive and Path: ABxD")) << tmux.Capture();
    EXPECT_EQ(tmux.ProgramEnded(), false);
  }
}

// Under LANG=C a paste of UTF-8 text: the bytes of the é cannot be decoded
// and mean nothing, and the letters around them are all typed.
TEST(KeysTest, BytesTheLocaleCannotDecodeLeaveTheKeysAroundThem) {
  const TempTree directory;
  TmuxSession tmux(ProgramOptions(kMirnovetBinary, directory.path(), {"LC_ALL=C", "LANG=C"}));
  ASSERT_TRUE(WaitForMenu(tmux, kMainNames, "Change configuration"));
  tmux.SendKeys({"S"});
  ASSERT_TRUE(WaitForRow(tmux, 4, "Redefine drive and path for archive files"));
  tmux.SendKeys({"c"});
  ASSERT_TRUE(WaitForRow(tmux, 4, "Enter new Drive and Path:"));
  tmux.SendText("XY\u00e9ZW");
  EXPECT_TRUE(WaitForRow(tmux, 4, "Enter new Drive and Path: XYZW")) << tmux.Capture();
  EXPECT_EQ(tmux.Query("#{window_bell_flag}"), "1");
}

// Keys of the CSI u and modifyOtherKeys protocols, for terminals where
// the user turned them on: Shift+S and Shift+C choose as S and C do,
// Shift+Enter ends the line as Enter does.
TEST(KeysTest, KeysOfCsiUAndModifyOtherKeysAreTheKeysTheyName) {
  const TempTree directory;
  TmuxSession tmux(OptionsWithTerm(directory, "xterm-256color"));
  ASSERT_TRUE(WaitForRow(tmux, 4, "Change configuration"));
  tmux.SendText("\x1b[115;2u");  // Shift+S
  ASSERT_TRUE(WaitForRow(tmux, 4, "Redefine drive and path for archive files"));
  tmux.SendText("\x1b[27;2;99~");  // Shift+C
  ASSERT_TRUE(WaitForRow(tmux, 4, "Enter new Drive and Path:"));
  // Esc empties the line, Backspace takes the x back, Shift+Enter ends it.
  tmux.SendText("zz\x1b[27uC:\\tmpx\x1b[127u\x1b[27;2;13~");
  ASSERT_TRUE(WaitForRow(tmux, 4, "Redefine drive and path of catalog files")) << tmux.Capture();
  EXPECT_EQ(PaneRow(tmux, 8), "   Catalog file: C:\\TMP");
}

// A drive A: with one archive of `members` members, and the working
// directory, where the catalogue goes.
class OneArchiveDisk {
 public:
  explicit OneArchiveDisk(int members) {
    std::vector<ArcMember> list;
    for (int i = 0; i < members; ++i) {
      list.push_back(
          {"FILE" + std::to_string(i) + ".TXT", std::string(100 + i, 'x'), "1990-01-01 10:00:00"});
    }
    MakeArcArchive(disk_.At("ONE.ARC"), list);
  }
  TmuxOptions Options() const {
    return ProgramOptions(kMirnovetBinary, work_.path(), {"MIRNOVET_DRIVE_A=" + disk_.path()});
  }
  std::string CataloguePath() const { return work_.At("CATALOG.TXT"); }
  int CatalogueLines() const {
    const std::string text = work_.Exists("CATALOG.TXT") ? work_.ReadFile("CATALOG.TXT") : "";
    return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
  }

 private:
  TempTree disk_;
  TempTree work_;
};

// Holds another writer's lock on a file while it lives: a run that writes
// to the file waits for it, busy and reading no key.
class FileLockHeld {
 public:
  explicit FileLockHeld(const std::string& path) : fd_(open(path.c_str(), O_RDWR | O_CREAT, 0644)) {
    EXPECT_GE(fd_, 0) << path;
    EXPECT_EQ(flock(fd_, LOCK_EX), 0);
  }
  ~FileLockHeld() { close(fd_); }
  FileLockHeld(const FileLockHeld&) = delete;
  FileLockHeld& operator=(const FileLockHeld&) = delete;

 private:
  int fd_;
};

// Two keys a person types 150 ms apart, as tmux types them.
void TypeApart(TmuxSession& tmux, const std::string& first, const std::string& second) {
  tmux.SendKeys({first});
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  tmux.SendKeys({second});
}

// Esc and then Q at the Continue menu: Esc shows the menu again, Q
// returns to the main menu. Typed while the run was busy (the catalogue
// locked by another writer) the two keys must do the same, not be taken
// together for Alt+Q, which rings the bell and leaves the menu.
TEST(KeysTest, EscAndALetterTypedWhileARunIsBusyStayTwoKeys) {
  for (const bool busy : {false, true}) {
    SCOPED_TRACE(busy ? "typed while busy" : "typed at the menu");
    const OneArchiveDisk disk(3);
    TmuxSession tmux(disk.Options());
    ASSERT_TRUE(WaitForRow(tmux, 4, "Change configuration"));
    {
      const FileLockHeld lock(disk.CataloguePath());
      tmux.SendKeys({"G"});
      if (busy) {
        TypeApart(tmux, "Escape", "q");
        // Still waiting for the lock: the keys came while it was busy.
        ASSERT_EQ(disk.CatalogueLines(), 0);
      }
    }
    ASSERT_TRUE(tmux.WaitUntil([&] { return disk.CatalogueLines() == 3; }));
    if (!busy) {
      ASSERT_TRUE(WaitForMenu(tmux, "Continue  Quit", "Catalog more archives"));
      TypeApart(tmux, "Escape", "q");
    }
    EXPECT_TRUE(WaitForMenu(tmux, kMainNames, "List archives in archive path")) << tmux.Capture();
    EXPECT_EQ(tmux.Query("#{window_bell_flag}"), "0");
  }
}

// A sequence whose Esc came alone, the rest of it after a stall of a link:
// the Esc is taken, the rest means nothing; its letters choose no item.
// One whole Right afterwards shows that the menu stayed where it was.
TEST(KeysTest, ASequenceStalledAfterItsEscChoosesNoMenuItem) {
  struct Case {
    const char* name;
    std::vector<std::string> toMenu;  // the keys that open the menu
    const char* menuRow4;             // its first item's description
    const char* rest;                 // what follows the Esc after the stall
    const char* afterRight;           // row 4 once Right has moved to the second item
  };
  const Case cases[] = {
      {"Left at the main menu", {}, "Change configuration", "[D", "List archives in archive path"},
      {"Up in the Setup menu",
       {"S"},
       "Redefine drive and path for archive files",
       "OA",
       "Redefine drive and path of catalog files"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TempTree directory;
    TmuxSession tmux(ProgramOptions(kMirnovetBinary, directory.path()));
    ASSERT_TRUE(WaitForRow(tmux, 4, "Change configuration"));
    if (!c.toMenu.empty()) tmux.SendKeys(c.toMenu);
    ASSERT_TRUE(WaitForRow(tmux, 4, c.menuRow4));
    const std::string menuRow3 = PaneRow(tmux, 3);
    tmux.SendText("\x1b");
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    tmux.SendText(c.rest);
    tmux.SendKeys({"Right"});
    EXPECT_TRUE(WaitForRow(tmux, 4, c.afterRight)) << tmux.Capture();
    EXPECT_EQ(PaneRow(tmux, 3), menuRow3);
    EXPECT_EQ(tmux.Query("#{window_bell_flag}"), "1");
  }
}

// Right at the Continue menu, stalled after its Esc: its C must not
// catalogue the disk once more, which would double every line.
TEST(KeysTest, AStalledRightAtTheContinueMenuCataloguesNothingAgain) {
  const OneArchiveDisk disk(15);
  TmuxSession tmux(disk.Options());
  ASSERT_TRUE(WaitForRow(tmux, 4, "Change configuration"));
  tmux.SendKeys({"G"});
  ASSERT_TRUE(WaitForMenu(tmux, "Continue  Quit", "Catalog more archives"));
  ASSERT_EQ(disk.CatalogueLines(), 15);
  tmux.SendText("\x1b");
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  tmux.SendText("[C");
  tmux.SendKeys({"Right"});
  EXPECT_TRUE(WaitForMenu(tmux, "Continue  Quit", "Return to main menu")) << tmux.Capture();
  EXPECT_EQ(disk.CatalogueLines(), 15);
}

// Ctrl-C, Ctrl-\ and Ctrl-Z as CSI u and modifyOtherKeys send them: what
// their control bytes do, an interrupt, a quit and a stop. The program runs
// under a shell with job control, which tells how it ended or stopped.
TEST(KeysTest, CtrlCCtrlBackslashAndCtrlZAsCsiUKeysRaiseTheirSignals) {
  struct Case {
    const char* sent;
    int status;  // as the shell gives it
  };
  const Case cases[] = {
      {"\x1b[99;5u", 128 + SIGINT},
      {"\x1b[27;5;99~", 128 + SIGINT},
      {"\x1b[92;5u", 128 + SIGQUIT},
      {"\x1b[122;5u", 128 + SIGTSTP},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sent + 1);
    const TempTree directory;
    TmuxOptions options = ProgramOptions("bash", directory.path());
    options.command = {
        "bash", "--norc", "--noprofile",
        "-m",   "-c",     std::string(kMirnovetBinary) + "; echo \"status $?\"; read line"};
    TmuxSession tmux(options);
    ASSERT_TRUE(WaitForRow(tmux, 4, "Change configuration"));
    tmux.SendText(c.sent);
    EXPECT_TRUE(tmux.WaitForText("status " + std::to_string(c.status))) << tmux.Capture();
  }
}

}  // namespace
}  // namespace mirnovet::testing
