// A run with --formats over a disk that holds an archive of every format:
// ZIP and ARJ made by Debian's zip and arj, LZH and ZOO built by hand,
// ARC and PAK from the fixtures, and names that say one format and hold
// another.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>

#include "catalogue/cataloguing_run.h"
#include "support/grid_text.h"
#include "support/other_archive_bytes.h"
#include "support/run_command.h"
#include "support/temp_tree.h"
#include "support/test_app.h"

namespace mirnovet {
namespace {

using testing::Bytes;
using testing::RunCommand;
using testing::TempTree;

// Reads in binary mode, so the archive's bytes arrive unchanged. A fixture that cannot be opened
// gives an empty string rather than an error here, and shows up only later as catalogue lines that
// are missing.
std::string Fixture(const std::string& name) {
  std::ifstream in(std::string(MIRNOVET_SOURCE_DIR) + "/tests/fixtures/arc/" + name,
                   std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::string Text(const Bytes& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

// The run's stamps of Unix times are local: the test holds the zone at UTC.
class UtcScope {
 public:
  // The old value is copied because setenv may invalidate the pointer getenv gave. had_ tells a TZ
  // that was unset from one set to an empty string, so the destructor can put back either state.
  // tzset makes the C library take up the change.
  UtcScope() {
    if (const char* old = std::getenv("TZ")) saved_ = old, had_ = true;
    ::setenv("TZ", "UTC0", 1);
    ::tzset();
  }
  ~UtcScope() {
    had_ ? ::setenv("TZ", saved_.c_str(), 1) : ::unsetenv("TZ");
    ::tzset();
  }

 private:
  std::string saved_;
  bool had_ = false;
};

class CatalogFormatsTest : public ::testing::Test {
 protected:
  // The catalogue and the temporary files share drive C: in separate directories. The label given
  // to A: is what the third column of each expected line shows.
  CatalogFormatsTest() {
    c.MakeDirectory("CAT");
    c.MakeDirectory("TMP");
    t.drives.Map('A', a.path());
    t.drives.SetLabel('A', "MIXED 1991");
    t.drives.Map('C', c.path());
    t.app.settings = {"A:", "C:\\CAT", "C:\\TMP", "CATALOG.TXT"};
    t.screen.ClearScreen();
  }

  // Runs `tool` in the directory of the files with the zone at UTC.
  void Make(std::vector<std::string> tool) {
    // The shell takes the directory as $0 and "--" as $1. The shift drops the "--", leaving the
    // tool and its arguments in "$@", so no path is ever parsed as script text. The cd lets the
    // archivers store relative names such as src/long_filename.text.
    std::vector<std::string> command = {"sh", "-c", "cd \"$0\" && shift && exec \"$@\"",
                                        files.At("in"), "--"};
    command.insert(command.end(), tool.begin(), tool.end());
    const auto made = RunCommand(command, {"TZ=UTC"});
    ASSERT_EQ(made.exitStatus, 0) << made.output << made.error;
  }

  void FillDisk() {
    files.WriteFile("in/readme.txt", "hello hello hello\n");
    files.WriteFile("in/src/long_filename.text", "a longer file\n");
    files.MakeDirectory("in/empty_dir");
    // The times are set before archiving, since the archivers record them. The seconds are even
    // because DOS stamps count in steps of two.
    for (const char* file : {"readme.txt", "src/long_filename.text"}) {
      ASSERT_EQ(
          RunCommand({"touch", "-d", "1999-12-31 23:59:58", files.At(std::string("in/") + file)},
                     {"TZ=UTC"})
              .exitStatus,
          0);
    }
    // Stored without compression (-0, and -m0 for arj), so both size columns are equal: 18 for
    // readme.txt, 14 for the other. The -r also adds directory entries, for which no catalogue
    // line is expected.
    Make({"zip", "-q", "-0", "-r", a.At("SHARE.ZIP"), "readme.txt", "src", "empty_dir"});
    Make({"arj", "a", "-y", "-m0", a.At("tools.arj"), "readme.txt", "src/long_filename.text"});
    testing::LzhFields lzh;
    lzh.name = "docs\\manual.doc";
    lzh.data = {'m', 'a', 'n'};
    testing::LzhFields two;
    two.level = 2;
    two.name = "level2.txt";
    two.data = {'2'};
    // The odd second is deliberate: the expected line shows 23:59:58, rounded down to a two-second
    // step.
    two.unixTime = 946684799;  // 1999-12-31 23:59:59 UTC
    a.WriteFile("PROGS.LZH", Text(testing::LzhArchive({lzh, two})));
    testing::ZooFields zoo;
    zoo.name = "zoo.txt";
    zoo.data = {'z', 'o', 'o'};
    a.WriteFile("OLD.ZOO", Text(testing::ZooArchive({zoo})));
    a.WriteFile("TEXTS.ARC", Fixture("TEXTS.ARC"));
    a.WriteFile("SQUASH.PAK", Fixture("SQUASH.ARC"));
    a.WriteFile("REALLY.ZIP", Fixture("SQUASH.ARC"));  // an ARC archive under another name
    a.WriteFile("NONE.LHA", "no archive at all");
    a.WriteFile("NOTES.TXT", "not catalogued");
  }

  std::string Catalogue() const { return c.ReadFile("CAT/CATALOG.TXT"); }
  TempTree a, c, files;
  BasicTestApp<RecordingTerminal, RecordingInterpreter> t;
};

// Shared by both tests that read TEXTS.ARC. The percentages fit 100 less the whole percentage
// left: 591 of 2311 is 25, which gives 75.
const char kTexts[] =
    "empty.txt   , TEXTS, MIXED 1991,         0,       0,    0, 03-05-91, 14:07:22\r\n"
    "repeat.txt  , TEXTS, MIXED 1991,      2311,     591,   75, 03-05-91, 14:07:22\r\n"
    "runs.txt    , TEXTS, MIXED 1991,        69,       4,   95, 03-05-91, 14:07:22\r\n"
    "skew.txt    , TEXTS, MIXED 1991,       601,     227,   63, 03-05-91, 14:07:22\r\n"
    "tiny.txt    , TEXTS, MIXED 1991,         5,       5,    0, 03-05-91, 14:07:22\r\n";

TEST_F(CatalogFormatsTest, AllFormatsGiveOneLinePerMemberInDirsOrder) {
  FillDisk();
  UtcScope utc;
  t.app.formats = ArchiveFormats::All();
  t.interpreter.SetArchiveFormats(ArchiveFormats::All());
  t.terminal.Type("Q");
  CatalogArchives(t.app);

  EXPECT_EQ(
      Catalogue(),
      "ZOO.TXT     , OLD.ZOO, MIXED 1991,         3,       3,    0, 03-05-91, 14:07:22\r\n"
      "MANUAL.DOC  , PROGS.LZH, MIXED 1991,         3,       3,    0, 03-05-91, 14:07:22\r\n"
      "LEVEL2.TXT  , PROGS.LZH, MIXED 1991,         1,       1,    0, 12-31-99, 23:59:58\r\n"
      "REPEAT.DOC  , REALLY.ZIP, MIXED 1991,      2311,     590,   75, 11-30-09, 23:59:58\r\n"
      "README.TXT  , SHARE.ZIP, MIXED 1991,        18,      18,    0, 12-31-99, 23:59:58\r\n"
      "LONG_FIL.TEX, SHARE.ZIP, MIXED 1991,        14,      14,    0, 12-31-99, 23:59:58\r\n"
      "REPEAT.DOC  , SQUASH.PAK, MIXED 1991,      2311,     590,   75, 11-30-09, 23:59:58\r\n" +
          std::string(kTexts) +
          "README.TXT  , TOOLS.ARJ, MIXED 1991,        18,      18,    0, 12-31-99, 23:59:58\r\n"
          "LONG_FIL.TEX, TOOLS.ARJ, MIXED 1991,        14,      14,    0, 12-31-99, 23:59:58\r\n");
  ASSERT_EQ(t.interpreter.calls.size(), 9u);
  EXPECT_EQ(t.interpreter.calls[0].commandLine,
            "dir "
            "A:\\*.ARC;*.PAK;*.ARK;*.ZIP;*.Z0?;*.Z1?;*.Z2?;*.Z3?;*.Z4?;*.Z5?;*.Z6?;*.Z7?;*.Z8?;*."
            "Z9?;*.LZH;*.LHA;*.ARJ;*.A0?;*.A1?;*.A2?;*.A3?;*.A4?;*.A5?;*.A6?;*.A7?;*.A8?;*.A9?;*."
            "ZOO;*.EXE;*.COM>C:\\TMP\\temp0.$$$");
  EXPECT_EQ(t.interpreter.calls[1].commandLine, "pkarc v A:\\NONE.LHA>C:\\TMP\\temp1.$$$");
  // The archive that is none is counted as one not read, as an ARC one is.
  ASSERT_EQ(t.terminal.screensAtKeys().size(), 1u);
  bool said = false;
  for (int row = 7; row <= 23; ++row) {
    said =
        said || RowText(t.terminal.screensAtKeys()[0], row, 56, 78).starts_with("Not read: 1 of 8");
  }
  EXPECT_TRUE(said);
}

// SQUASH.PAK holds ARC data too but is left out, because the dir mask asks for *.ARC alone. That
// leaves two calls: dir and the listing of TEXTS.ARC.
TEST_F(CatalogFormatsTest, WithoutFormatsOnlyTheArcArchivesAreCatalogued) {
  FillDisk();
  t.terminal.Type("Q");
  CatalogArchives(t.app);
  EXPECT_EQ(Catalogue(), kTexts);
  ASSERT_EQ(t.interpreter.calls.size(), 2u);
  EXPECT_EQ(t.interpreter.calls[0].commandLine, "dir A:\\*.ARC>C:\\TMP\\temp0.$$$");
}

TEST_F(CatalogFormatsTest, ADamagedArchiveGivesTheMembersBeforeTheDamage) {
  const Bytes zip = testing::ZipArchive({testing::ZipMember("ONE.TXT", Bytes(40, 'x')),
                                         testing::ZipMember("TWO.TXT", Bytes(40, 'y'))});
  a.WriteFile("CUT.ZIP", Text(Bytes(zip.begin(), zip.begin() + 100)));
  t.app.formats = ArchiveFormats::Of({ArchiveFormat::kZip});
  t.interpreter.SetArchiveFormats(t.app.formats);
  t.terminal.Type("Q");
  CatalogArchives(t.app);
  EXPECT_EQ(Catalogue(),
            "ONE.TXT     , CUT.ZIP, MIXED 1991,        40,      40,    0, 03-05-91, 14:07:22\r\n");
  bool said = false;
  for (const CellGrid& screen : t.terminal.refreshes()) {
    for (int row = 7; row <= 23; ++row)
      said = said || RowText(screen, row, 56, 78).starts_with("  (damaged archive)");
  }
  EXPECT_TRUE(said);
}

// Two archives of one base name: the ARC one's field is its base name, as
// it always was, the other's keeps its extension; so does its line in the
// run window.
TEST_F(CatalogFormatsTest, ArchivesOfOneBaseNameAreToldApart) {
  a.WriteFile("TEXTS.ARC", Fixture("TEXTS.ARC"));
  a.WriteFile("TEXTS.ZIP",
              Text(testing::ZipArchive({testing::ZipMember("ONE.TXT", Bytes(40, 'x'))})));
  t.app.formats = ArchiveFormats::Of({ArchiveFormat::kArc, ArchiveFormat::kZip});
  t.interpreter.SetArchiveFormats(t.app.formats);
  t.terminal.Type("Q");
  CatalogArchives(t.app);
  EXPECT_EQ(
      Catalogue(),
      std::string(kTexts) +
          "ONE.TXT     , TEXTS.ZIP, MIXED 1991,        40,      40,    0, 03-05-91, 14:07:22\r\n");
  // The window as the closing menu's key was read.
  ASSERT_EQ(t.terminal.screensAtKeys().size(), 1u);
  std::vector<std::string> shown;
  for (int row = 7; row <= 23; ++row) {
    const std::string text = RowText(t.terminal.screensAtKeys()[0], row, 56, 78);
    if (text.starts_with("Archive: "))
      shown.push_back(text.substr(0, text.find_last_not_of(' ') + 1));
  }
  EXPECT_EQ(shown, (std::vector<std::string>{"Archive: TEXTS", "Archive: TEXTS.ZIP"}));
}

// A DOS program of 1000 bytes: its MZ header says two pages, the last of
// them using 488 bytes.
std::string Stub() {
  std::string stub(1000, '\x90');
  stub[0] = 'M';
  stub[1] = 'Z';
  stub[2] = static_cast<char>((1000 - 512) & 0xFF);
  stub[3] = static_cast<char>((1000 - 512) >> 8);
  stub[4] = 2;
  return stub;
}

// Programs that are only programs are no archives: no "Archive:" line in
// the window, and not counted among the archives of "Not read: N of M".
// A program that holds an archive is one.
TEST_F(CatalogFormatsTest, ProgramsThatHoldNoArchiveAreNoArchives) {
  files.WriteFile("in/one.txt", "one\n");
  Make({"zip", "-q", "-X", files.At("in/ONE.ZIP"), "one.txt"});
  a.WriteFile("SFX.EXE", Stub() + files.ReadFile("in/ONE.ZIP"));
  Make({"zip", "-q", "-A", a.At("SFX.EXE")});
  a.WriteFile("PLAIN.EXE", Stub());
  a.WriteFile("TOOL.COM", "\xB4\x4C\xCD\x21");  // mov ah,4Ch; int 21h
  a.WriteFile("TEXTS.ARC", Fixture("TEXTS.ARC"));
  a.WriteFile("NONE.LHA", "no archive at all");
  t.app.formats = ArchiveFormats::All();
  t.interpreter.SetArchiveFormats(t.app.formats);
  t.terminal.Type("Q");
  CatalogArchives(t.app);
  EXPECT_NE(Catalogue().find("ONE.TXT     , SFX.EXE, MIXED 1991,"), std::string::npos)
      << Catalogue();
  ASSERT_EQ(t.terminal.screensAtKeys().size(), 1u);
  std::vector<std::string> shown;
  bool counted = false;
  for (int row = 7; row <= 23; ++row) {
    const std::string text = RowText(t.terminal.screensAtKeys()[0], row, 56, 78);
    if (text.starts_with("Archive: ")) {
      shown.push_back(text.substr(0, text.find_last_not_of(' ') + 1));
    }
    counted = counted || text.starts_with("Not read: 1 of 3");
  }
  std::sort(shown.begin(), shown.end());
  EXPECT_EQ(shown,
            (std::vector<std::string>{"Archive: NONE.LHA", "Archive: SFX.EXE", "Archive: TEXTS"}));
  EXPECT_TRUE(counted);
}

}  // namespace
}  // namespace mirnovet
