// The real binary with --formats all in tmux, over a disk that holds one
// archive of each format: ARC and PAK made by Debian's arc, ZIP by zip, ARJ
// by arj, LZH and ZOO built by hand. Every catalogue line is checked
// against the independent listers: nomarch for ARC, lsar for the others.
#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "support/arc_corpus.h"
#include "support/e2e_program.h"
#include "support/lsar_listing.h"
#include "support/other_archive_bytes.h"
#include "support/run_command.h"
#include "support/temp_tree.h"

namespace mirnovet::testing {
namespace {

constexpr const char* kLabel = "MIXED 91";

std::string RightAligned(long long value, std::size_t width) {
  const std::string digits = std::to_string(value);
  // The minimum keeps the unsigned subtraction from wrapping: a number wider than its column gets
  // no blanks and is not cut. 300 in a width of 9 becomes six blanks and the digits.
  return std::string(width - std::min(width, digits.size()), ' ') + digits;
}

// Builds one catalogue line from a stamp of the form "MM-DD-YY HH:MM:SS": the first 8 characters
// are the date, the one after them is skipped, the rest is the time. The name may have at most 12
// characters, or the count of blanks would wrap.
std::string Line(const std::string& name, const std::string& archive, long long original,
                 long long packed, const std::string& stamp) {
  // Whole percent, with the quotient cut before the subtraction: 7 bytes of 14 save 50, while 10
  // of 8 give 100 - 125 = -25. An empty member counts as 0, which also avoids dividing by zero.
  const long long savings = original == 0 ? 0 : 100 - 100 * packed / original;
  return name + std::string(12 - name.size(), ' ') + ", " + archive + ", " + kLabel + ", " +
         RightAligned(original, 9) + ", " + RightAligned(packed, 7) + ", " +
         RightAligned(savings, 4) + ", " + stamp.substr(0, 8) + ", " + stamp.substr(9) + "\r\n";
}

std::string Padded(std::string text, std::size_t width) {
  // resize also cuts a text longer than the width, so the result always has exactly that many
  // bytes.
  text.resize(width, ' ');
  return text;
}

class FormatsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MakeArcArchive(disk_.At("TOOLS.ARC"),
                   {{"LIST.COM", std::string(300, 'l'), "1988-02-15 09:30:12"}});
    MakeArcArchive(disk_.At("OLD.PAK"), {{"OLD.TXT", "old text", "1987-06-01 12:00:00"}});
    files_.WriteFile("readme.txt", std::string(200, 'r') + "\n");
    files_.WriteFile("src/long_filename.text", std::string(500, 's') + "\n");
    for (const char* file : {"readme.txt", "src/long_filename.text"}) {
      // The time is set in UTC, and Make runs the archivers in UTC too, so the stamps they store
      // do not depend on the machine's time zone. The seconds are even because DOS times count in
      // steps of two.
      ASSERT_EQ(RunCommand({"touch", "-d", "1999-12-31 23:59:58", files_.At(file)}, {"TZ=UTC"})
                    .exitStatus,
                0);
    }
    Make({"zip", "-q", "-X", disk_.At("SHARE.ZIP"), "readme.txt", "src/long_filename.text"});
    Make({"arj", "a", "-y", disk_.At("PACK.ARJ"), "readme.txt", "src/long_filename.text"});
    LzhFields lzh;
    // The path is stored with a DOS backslash; the catalogue is expected to show MANUAL.DOC alone.
    lzh.name = "docs\\manual.doc";
    lzh.data = {'m', 'a', 'n', 'u', 'a', 'l'};
    lzh.date = DosDate(1991, 3, 5);
    lzh.time = DosTime(14, 7, 22);
    WriteBytes(disk_.At("PROGS.LZH"), LzhArchive({lzh}));
    ZooFields zoo;
    zoo.name = "zoo.txt";
    zoo.data = {'z', 'o', 'o'};
    WriteBytes(disk_.At("OLD.ZOO"), ZooArchive({zoo}));
  }

  void Make(std::vector<std::string> tool) {
    // The shell takes the directory as $0 and "--" as $1, which shift drops, leaving the tool and
    // its arguments in "$@". Changing directory first lets members be named by relative paths, and
    // the quotes keep paths with blanks whole.
    std::vector<std::string> command = {"sh", "-c", "cd \"$0\" && shift && exec \"$@\"",
                                        files_.path(), "--"};
    command.insert(command.end(), tool.begin(), tool.end());
    const CommandResult made = RunCommand(command, {"TZ=UTC"});
    // A failure here leaves only Make, but it is fatal to the test: GoogleTest then skips the test
    // body.
    ASSERT_EQ(made.exitStatus, 0) << made.output << made.error;
  }

  // The lines of an archive that lsar lists, its 8.3 names given by path.
  std::string FromLsar(const std::string& file, const std::string& archive,
                       const std::map<std::string, std::string>& names) const {
    std::string lines;
    for (const LsarEntry& entry : ListWithLsar(disk_.At(file))) {
      // Directories get no catalogue line, so an entry lsar marks as one is passed over.
      if (entry.contains("XADIsDirectory")) continue;
      std::string stamp = LsarStamp(entry.at("XADLastModificationDate"));
      // at() throws for a name missing from the map, so a member nobody expected fails the test
      // instead of going unnoticed.
      lines += Line(names.at(entry.at("XADFileName")), archive, std::stoll(entry.at("XADFileSize")),
                    std::stoll(entry.at("XADCompressedSize")), stamp);
    }
    return lines;
  }

  // Turns a date such as 1988-02-15 into 02-15-88. The seconds come from the caller and are
  // appended to the listed time; they must match those SetUp gave the archive's member.
  std::string FromNomarch(const std::string& file, const std::string& archive,
                          const std::string& seconds) const {
    std::string lines;
    for (const NomarchEntry& entry : ListWithNomarch(disk_.At(file))) {
      const std::string stamp = entry.date.substr(5, 2) + "-" + entry.date.substr(8, 2) + "-" +
                                entry.date.substr(2, 2) + " " + entry.time + ":" + seconds;
      lines += Line(entry.name, archive, entry.originalSize, entry.compressedSize, stamp);
    }
    return lines;
  }

  // Every member of the disk, in dir's order: OLD.PAK, OLD.ZOO, PACK.ARJ,
  // PROGS.LZH, SHARE.ZIP, TOOLS.ARC.
  std::string Expected() const {
    const std::map<std::string, std::string> names = {
        {"readme.txt", "README.TXT"},
        {"src/long_filename.text", "LONG_FIL.TEX"},
        {"docs/manual.doc", "MANUAL.DOC"},  // lsar shows the backslash as a slash
        {"zoo.txt", "ZOO.TXT"}};
    // An ARC archive's field is its base name, any other's keeps its
    // extension: OLD.PAK and OLD.ZOO are told apart.
    return FromNomarch("OLD.PAK", "OLD.PAK", "00") + FromLsar("OLD.ZOO", "OLD.ZOO", names) +
           FromLsar("PACK.ARJ", "PACK.ARJ", names) + FromLsar("PROGS.LZH", "PROGS.LZH", names) +
           FromLsar("SHARE.ZIP", "SHARE.ZIP", names) + FromNomarch("TOOLS.ARC", "TOOLS", "12");
  }

  TempTree disk_, files_, catalogDirectory_;
};

TEST_F(FormatsTest, AllFormatsGiveEveryMemberAsTheListersShowIt) {
  TmuxOptions options = ProgramOptions(
      kMirnovetBinary, catalogDirectory_.path(),
      {"MIRNOVET_DRIVE_A=" + disk_.path(), std::string("MIRNOVET_LABEL_A=") + kLabel});
  // Replaces the whole command, so the program's path has to be given again as its first element.
  options.command = {kMirnovetBinary, "--formats", "all"};
  TmuxSession tmux(options);
  ASSERT_TRUE(WaitForRow(tmux, 4, "Change configuration"));
  tmux.SendKeys({"G"});
  ASSERT_TRUE(WaitForMenu(tmux, "Continue  Quit", "Catalog more archives")) << tmux.Capture();

  const std::string expected = Expected();
  // One line each from OLD.PAK, OLD.ZOO, PROGS.LZH and TOOLS.ARC and two each from PACK.ARJ and
  // SHARE.ZIP make 8. A lister that silently gave nothing would be caught here.
  EXPECT_EQ(std::count(expected.begin(), expected.end(), '\n'), 8);
  EXPECT_EQ(catalogDirectory_.ReadFile("CATALOG.TXT"), expected);
  // The window's last archive and its member, above the two blank rows.
  EXPECT_EQ(PaneRow(tmux, 20).substr(53), "│" + Padded(" Archive: TOOLS", 24) + "│");
  // The offset 53 counts bytes, so it meets the window's left edge in column 54 only while the row
  // holds one-byte characters before it.
  EXPECT_EQ(PaneRow(tmux, 21).substr(53), "│" + Padded("   LIST.COM", 24) + "│");
  tmux.SendKeys({"Q"});
  ASSERT_TRUE(WaitForRow(tmux, 4, "List archives in archive path"));
  EXPECT_EQ(QuitProgram(tmux), 0);
}

// Batch mode takes the same list, before --batch or after it, and gives
// the same lines; without the list only the ARC archive is catalogued.
TEST_F(FormatsTest, BatchModeTakesTheListAndGivesTheSameLines) {
  const std::vector<std::string> label = {std::string("MIRNOVET_LABEL_A=") + kLabel};
  const struct {
    std::vector<std::string> arguments;
    bool everyFormat;
  } cases[] = {
      {{kMirnovetBinary, "--batch", "-q", "--formats", "all", "-o", "-", disk_.path()}, true},
      {{kMirnovetBinary, "--formats=all", "--batch", "-q", "-o", "-", disk_.path()}, true},
      {{kMirnovetBinary, "--batch", "-q", "-o", "-", disk_.path()}, false},
  };
  const std::string every = Expected();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments[1] + " " + c.arguments[2]);
    const CommandResult run = RunCommand(c.arguments, label);
    EXPECT_EQ(run.exitStatus, 0) << run.error;
    // Without the list OLD.PAK is left out as well, although the same tool made it and nomarch can
    // list it.
    EXPECT_EQ(run.output, c.everyFormat ? every : FromNomarch("TOOLS.ARC", "TOOLS", "12"));
  }
  const CommandResult wrong =
      RunCommand({kMirnovetBinary, "--batch", "--formats", "rar", disk_.path()}, label);
  EXPECT_EQ(wrong.exitStatus, 2);
  // The message must quote the rejected name, so that the user sees which word of the list was
  // wrong.
  EXPECT_NE(wrong.error.find("'rar'"), std::string::npos) << wrong.error;
}

}  // namespace
}  // namespace mirnovet::testing
