// The real binary in tmux under the TERM values people really have: the
// bytes of keys that TERM does not describe must not act as other keys.
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace mirnovet::testing
