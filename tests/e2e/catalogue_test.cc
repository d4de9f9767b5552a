// The real binary's cataloguing run and archive directory listing in tmux,
// over archives made by Debian's `arc`; the catalogue is checked against
// Debian's `nomarch` listing of the same archives.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "support/arc_corpus.h"
#include "support/e2e_program.h"
#include "support/temp_tree.h"

namespace mirnovet::testing {
namespace {

constexpr const char* kLabel = "UTILS 2";

struct CorpusArchive {
  std::string hostName;  // as it lies in the drive's directory
  std::string dosName;   // as "dir" shows it, without extension
  std::vector<ArcMember> members;
};

// Text of `length` characters from `seed` on that packs a little.
std::string Text(int length, char seed) {
  std::string text;
  for (int i = 0; i < length; ++i) text += static_cast<char>(seed + i * i % 23);
  return text;
}

// Three archives, in the order "dir" lists them; one lies under a
// lower-case host name.
const std::vector<CorpusArchive>& Corpus() {
  static const std::vector<CorpusArchive> corpus = {
      {"GAMES.ARC",
       "GAMES",
       {{"CHESS.EXE", "MZ\x01\x02\x7f\x10", "1999-12-31 23:59:58"},
        {"MOVES.TXT", std::string(3000, 'e') + "4 e5 Nf3 Nc6", "2000-01-01 00:00:00"}}},
      {"texts.arc",
       "TEXTS",
       {{"notes.txt", Text(900, 'a'), "1991-03-05 14:07:22"},
        {"LETTER.DOC", "Dear Sir,\r\n" + std::string(200, ' ') + "Yours\r\n",
         "1991-03-05 14:07:24"}}},
      {"TOOLS.ARC",
       "TOOLS",
       {{"LIST.COM", Text(1234, '0'), "1988-02-15 09:30:12"},
        {"README.DOC", std::string(500, '-') + "\r\nread me\r\n", "1988-02-15 09:30:14"},
        {"EMPTY.DAT", "", "1988-02-15 09:30:16"}}},
  };
  return corpus;
}

std::string RightAligned(long long value, std::size_t width) {
  const std::string digits = std::to_string(value);
  return std::string(width - std::min(width, digits.size()), ' ') + digits;
}

// A catalogue line as it must read for a member that nomarch listed: the
// name in 12 columns, the archive and volume, the sizes and the savings in
// their listing columns, the date as MM-DD-YY and the time with the seconds
// that the member was given (nomarch shows none).
std::string ExpectedCatalogLine(const NomarchEntry& entry, const std::string& archive,
                                const std::string& seconds) {
  const long long savings =
      entry.originalSize == 0 ? 0 : 100 - 100 * entry.compressedSize / entry.originalSize;
  const std::string date =
      entry.date.substr(5, 2) + "-" + entry.date.substr(8, 2) + "-" + entry.date.substr(2, 2);
  return entry.name + std::string(12 - entry.name.size(), ' ') + ", " + archive + ", " + kLabel +
         ", " + RightAligned(entry.originalSize, 9) + ", " + RightAligned(entry.compressedSize, 7) +
         ", " + RightAligned(savings, 4) + ", " + date + ", " + entry.time + ":" + seconds;
}

class CatalogueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const CorpusArchive& archive : Corpus()) {
      MakeArcArchive(disk_.At(archive.hostName), archive.members);
    }
  }

  TmuxOptions Options() const {
    return ProgramOptions(
        kMirnovetBinary, catalogDirectory_.path(),
        {"MIRNOVET_DRIVE_A=" + disk_.path(), std::string("MIRNOVET_LABEL_A=") + kLabel});
  }

  // The catalogue of one run over the corpus, from nomarch's listings.
  std::string ExpectedCatalogue() const {
    std::string catalogue;
    for (const CorpusArchive& archive : Corpus()) {
      std::map<std::string, std::string> seconds;
      for (const ArcMember& member : archive.members) seconds[member.name] = member.time.substr(17);
      const std::vector<NomarchEntry> entries = ListWithNomarch(disk_.At(archive.hostName));
      EXPECT_EQ(entries.size(), archive.members.size());
      for (const NomarchEntry& entry : entries) {
        catalogue += ExpectedCatalogLine(entry, archive.dosName, seconds.at(entry.name)) + "\r\n";
      }
    }
    return catalogue;
  }

  // What the run window shows at its end: the volume, each archive and its
  // members, the newest on row 21.
  std::vector<std::string> ExpectedProgress() const {
    std::vector<std::string> lines = {std::string("Volume: ") + kLabel};
    for (const CorpusArchive& archive : Corpus()) {
      lines.push_back("Archive: " + archive.dosName);
      for (const NomarchEntry& entry : ListWithNomarch(disk_.At(archive.hostName))) {
        lines.push_back("  " + entry.name);
      }
    }
    return lines;
  }

  std::vector<std::string> CatalogDirectoryEntries() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(catalogDirectory_.path())) {
      names.push_back(entry.path().filename().string());
    }
    return names;
  }

  TempTree disk_;              // drive A:
  TempTree catalogDirectory_;  // the working directory: the default catalogue path
};

std::string Padded(std::string text, std::size_t width) {
  text.resize(width, ' ');
  return text;
}

TEST_F(CatalogueTest, GoCataloguesEveryMemberShowingProgressThenQuitClearsTheWindow) {
  TmuxSession tmux(Options());
  ASSERT_TRUE(WaitForRow(tmux, 4, "Change configuration"));
  tmux.SendKeys({"G"});
  ASSERT_TRUE(WaitForMenu(tmux, "Continue  Quit", "Catalog more archives")) << tmux.Capture();

  const std::vector<std::string> progress = ExpectedProgress();
  ASSERT_LE(progress.size(), 15u);  // all of it still inside the window
  const int firstRow = 22 - static_cast<int>(progress.size());
  const PaneGrid grid = CaptureGrid(tmux);
  EXPECT_EQ(grid.Text(6, 54, 26), "┌" + Repeat("─", 24) + "┐");
  EXPECT_EQ(grid.Text(24, 54, 26), "└" + Repeat("─", 24) + "┘");
  for (int row = 7; row <= 23; ++row) {
    SCOPED_TRACE(row);
    const bool holdsText = row >= firstRow && row <= 21;
    const std::string inside =
        holdsText ? " " + progress[static_cast<std::size_t>(row - firstRow)] : "";
    EXPECT_EQ(grid.Text(row, 54, 26), "│" + Padded(inside, 24) + "│");
  }
  EXPECT_EQ(catalogDirectory_.ReadFile("CATALOG.TXT"), ExpectedCatalogue());

  tmux.SendKeys({"Q"});
  ASSERT_TRUE(WaitForRow(tmux, 4, "List archives in archive path"));
  // The menu's row and the window's rows may reach the pane in two
  // writes: the window is looked at once it has gone.
  EXPECT_TRUE(tmux.WaitUntil([&] {
    const PaneGrid now = CaptureGrid(tmux);
    for (int row = 6; row <= 24; ++row) {
      if (now.Text(row, 54, 26) != std::string(26, ' ')) return false;
    }
    return true;
  })) << tmux.Capture();
  const PaneGrid after = CaptureGrid(tmux);
  EXPECT_EQ(after.RunAttribute(3, 8, 16), 112);
  for (int row = 6; row <= 24; ++row) EXPECT_EQ(after.Text(row, 54, 26), std::string(26, ' '));
  EXPECT_EQ(PaneRow(tmux, 1).substr(71), "MENU");
  // The temporary files went with the run.
  EXPECT_EQ(CatalogDirectoryEntries(), std::vector<std::string>{"CATALOG.TXT"});
}

TEST_F(CatalogueTest, ContinueRunsAgainAndAppendsToTheCatalogue) {
  TmuxSession tmux(Options());
  ASSERT_TRUE(WaitForRow(tmux, 4, "Change configuration"));
  tmux.SendKeys({"G"});
  ASSERT_TRUE(WaitForRow(tmux, 3, "Continue  Quit"));
  const std::string once = ExpectedCatalogue();
  ASSERT_EQ(catalogDirectory_.ReadFile("CATALOG.TXT"), once);
  tmux.SendKeys({"C"});
  EXPECT_TRUE(
      tmux.WaitUntil([&] { return catalogDirectory_.ReadFile("CATALOG.TXT") == once + once; }));
  // Keys typed ahead are kept, so Quit reaches the second run's menu.
  tmux.SendKeys({"Q"});
  ASSERT_TRUE(WaitForRow(tmux, 4, "List archives in archive path"));
  EXPECT_EQ(catalogDirectory_.ReadFile("CATALOG.TXT"), once + once);
  EXPECT_EQ(CatalogDirectoryEntries(), std::vector<std::string>{"CATALOG.TXT"});
}

TEST_F(CatalogueTest, DirectoryListsTheArchivesInTheListingWindow) {
  struct Case {
    const char* pattern;  // typed at the prompt
    const char* names;    // the wide listing's row of names
    const char* summary;
  };
  const Case cases[] = {
      {"", "GAMES    ARC    TEXTS    ARC    TOOLS    ARC", "        3 File(s)"},
      {"t*.arc", "TEXTS    ARC    TOOLS    ARC", "        2 File(s)"},
  };
  TmuxSession tmux(Options());
  ASSERT_TRUE(WaitForRow(tmux, 4, "Change configuration"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    tmux.SendKeys({"D"});
    ASSERT_TRUE(WaitForRow(tmux, 3, "Search for (*,? ok; default = *.ARC):"));
    if (*c.pattern != '\0') tmux.SendText(c.pattern);
    tmux.SendKeys({"Enter"});
    ASSERT_TRUE(WaitForRow(tmux, 3, "Press any key to continue")) << tmux.Capture();
    const PaneGrid grid = CaptureGrid(tmux);
    EXPECT_EQ(PaneRow(tmux, 1).substr(71), "PAUSE");
    EXPECT_EQ(grid.Text(11, 1, 1), "┌");
    EXPECT_NE(PaneRow(tmux, 11).find("Archive directory"), std::string::npos);
    EXPECT_EQ(grid.Text(23, 1, 1), "└");
    // The six lines of the listing, the last one scrolled up to row 20.
    EXPECT_EQ(grid.Text(15, 2, 77), std::string(77, ' '));
    EXPECT_EQ(grid.Text(16, 2, 31), "  Volume in drive A is UTILS 2 ");
    EXPECT_EQ(grid.Text(17, 2, 20), "  Directory of  A:\\ ");
    EXPECT_EQ(grid.Text(18, 2, 77), std::string(77, ' '));
    EXPECT_EQ(grid.Text(19, 3, 45), Padded(c.names, 45));
    EXPECT_EQ(grid.Text(20, 3, 17), c.summary);
    for (int row : {12, 21, 22}) EXPECT_EQ(grid.Text(row, 2, 77), std::string(77, ' '));

    tmux.SendKeys({"x"});
    ASSERT_TRUE(WaitForRow(tmux, 4, "List archives in archive path"));
    EXPECT_EQ(CaptureGrid(tmux).RunAttribute(3, 8, 16), 112);
    for (int row = 11; row <= 23; ++row) EXPECT_EQ(PaneRow(tmux, row), "");
  }
  EXPECT_TRUE(CatalogDirectoryEntries().empty());
}

}  // namespace
}  // namespace mirnovet::testing
