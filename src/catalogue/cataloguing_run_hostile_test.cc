// A whole cataloguing run over a disk of damaged archives, things that are
// no archives at all and entries that are not files, next to good archives
// made by the real archiver: the run ends, says what was wrong with each bad
// one, and catalogues every member it could read with its columns whole.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <random>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "catalogue/cataloguing_run.h"
#include "console/text_screen.h"
#include "platform/dos/command_interpreter.h"
#include "platform/drives/drives.h"
#include "screen/app.h"
#include "support/arc_bytes.h"
#include "support/crlf_lines.h"
#include "support/headless_terminal.h"
#include "support/run_command.h"
#include "support/temp_tree.h"

namespace mirnovet {
namespace {

using testing::Append;
using testing::Bytes;
using testing::EndMarker;
using testing::Header;
using testing::Member;
using testing::Nested;

constexpr uid_t kNobody = 65534;

// Keeps, for every archive the run has the archiver list, the window as it
// stood just before: its last lines are the note on the archive before.
class WatchingInterpreter : public CommandInterpreter {
 public:
  WatchingInterpreter(Drives& drives, TextScreen& screen)
      : CommandInterpreter(drives, screen), screen_(screen) {}

  void Run(std::string_view commandLine) override {
    constexpr std::string_view kPkarc = "pkarc v A:\\";
    if (commandLine.starts_with(kPkarc)) {
      std::vector<std::string> window;
      for (int row = 7; row <= 23; ++row) window.push_back(screen_.RowText(row, 56, 78));
      windows.push_back(std::move(window));
      const std::string_view rest = commandLine.substr(kPkarc.size());
      archives.emplace_back(rest.substr(0, rest.find('>')));
    }
    CommandInterpreter::Run(commandLine);
  }

  std::vector<std::vector<std::string>> windows;
  std::vector<std::string> archives;

 private:
  TextScreen& screen_;
};

std::string Text(const Bytes& bytes) {
  return {bytes.begin(), bytes.end()};
}

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) Append(all, part);
  return all;
}

std::string TrimRight(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// The window line above "Archive: <next>": the note on the archive before
// it, or its own "Archive: " line when there was none to make.
std::string NoteBefore(const std::vector<std::string>& window, const std::string& next) {
  for (std::size_t row = window.size(); row-- > 1;) {
    if (TrimRight(window[row]) == "Archive: " + next.substr(0, next.find('.'))) {
      const std::string above = TrimRight(window[row - 1]);
      return above.starts_with("Archive: ") ? "" : above;
    }
  }
  return "<not shown>";
}

class HostileDiskTest : public ::testing::Test {
 protected:
  HostileDiskTest() {
    tree.MakeDirectory("a");
    tree.MakeDirectory("c");
    ::chmod(tree.path().c_str(), 0755);
    ::chmod(tree.At("a").c_str(), 0755);
    ::chmod(tree.At("c").c_str(), 0777);
  }

  void WriteArchive(const std::string& name, const Bytes& bytes) {
    tree.WriteFile("a/" + name, Text(bytes));
    ::chmod(tree.At("a/" + name).c_str(), 0644);
  }

  // An archive made by `arc a` of files with the given names and contents.
  void MakeRealArchive(const std::string& name,
                       const std::vector<std::pair<std::string, std::string>>& files) {
    std::vector<std::string> argv = {"arc", "a", tree.At("a/" + name)};
    for (const auto& [file, content] : files) {
      tree.WriteFile("src/" + file, content);
      argv.push_back(tree.At("src/" + file));
    }
    const testing::CommandResult made = testing::RunCommand(argv);
    ASSERT_EQ(made.exitStatus, 0) << made.output << made.error;
    ::chmod(tree.At("a/" + name).c_str(), 0644);
  }

  // Runs CatalogArchives over A: into C:\CATALOG.TXT in a child process (as
  // nobody when the tests run as root, so that permissions count) and gives
  // back the line the window showed last for each archive but the last, in
  // the order listed: "NAME.ARC: line".
  std::vector<std::string> RunCatalogue() {
    const std::string notesPath = tree.At("c/notes.txt");
    const pid_t child = ::fork();
    if (child == 0) {
      if (::geteuid() == 0 && (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) ::_exit(3);
      ::_exit(RunInChild(notesPath));
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
    std::ifstream in(notesPath);
    std::vector<std::string> notes;
    for (std::string line; std::getline(in, line);) notes.push_back(line);
    return notes;
  }

  int RunInChild(const std::string& notesPath) {
    HeadlessTerminal terminal;
    TextScreen screen(terminal);
    Drives drives;
    drives.Map('A', tree.At("a"));
    drives.Map('C', tree.At("c"));
    drives.SetLabel('A', "HOSTILE");
    WatchingInterpreter interpreter(drives, screen);
    App app(screen, drives, interpreter);
    app.settings = {"A:", "C:", "C:", "CATALOG.TXT"};
    terminal.Type("Q");  // the closing menu
    try {
      CatalogArchives(app);
    } catch (const KeyScriptExhausted&) {
      return 4;  // the run stopped to report a failure
    }
    if (terminal.KeysLeft() != 0) return 5;
    std::ofstream notes(notesPath);
    const auto& windows = interpreter.windows;
    const auto& archives = interpreter.archives;
    for (std::size_t i = 0; i + 1 < archives.size(); ++i) {
      notes << archives[i] << ": " << NoteBefore(windows[i + 1], archives[i + 1]) << "\n";
    }
    return 0;
  }

  std::string Catalogue() const { return tree.ReadFile("c/CATALOG.TXT"); }

  testing::TempTree tree;
};

// Every line of a catalogue, each checked for the fixed widths that come
// from the listings' columns. Gives "ARCHIVE:member name" for each.
std::multiset<std::string> CataloguedMembers(const std::string& catalogue) {
  static const std::regex kLine(
      "(.{12}), ([^,]{1,8}), HOSTILE, (.{9}), (.{7}), (.{4}), "
      "([0-9]{2}-[0-9]{2}-[0-9]{2}), ([0-9]{2}:[0-9]{2}:[0-9]{2})");
  std::multiset<std::string> members;
  for (const std::string& line : testing::CrLfLines(catalogue)) {
    std::smatch match;
    if (!std::regex_match(line, match, kLine)) {
      ADD_FAILURE() << "line out of shape: " << line;
      continue;
    }
    members.insert(match[2].str() + ":" + TrimRight(match[1].str()));
  }
  return members;
}

TEST_F(HostileDiskTest, ARunOverBadArchivesEndsReportsEachAndCataloguesEveryGoodMember) {
  std::multiset<std::string> expected;
  auto expect = [&](const std::string& archive, std::initializer_list<std::string> names) {
    for (const std::string& name : names) expected.insert(archive + ":" + name);
  };

  MakeRealArchive("AGOOD.ARC", {{"ONE.TXT", std::string(3000, 'x')}, {"TWO.DAT", "two\n"}});
  expect("AGOOD", {"ONE.TXT", "TWO.DAT"});
  MakeRealArchive("MGOOD.ARC", {{"THREE.TXT", "the third file, said three times\n"}});
  expect("MGOOD", {"THREE.TXT"});
  MakeRealArchive("ZGOOD.ARC", {{"LAST.TXT", "last\n"}});
  expect("ZGOOD", {"LAST.TXT"});

  const Bytes before = Member("BEFORE.TXT", 5);
  const Bytes after = Member("AFTER.TXT", 5);
  std::map<std::string, std::string> notes;  // archive -> the note expected
  auto bad = [&](const std::string& name, const Bytes& bytes, const std::string& note) {
    WriteArchive(name, bytes);
    notes[name] = note;
  };
  const std::string kDamaged = "  (damaged archive)";
  const std::string kCannot = "  (cannot be read)";

  Bytes header = Header({.name = "CUT.TXT", .compressedSize = 5});
  header.resize(12);
  bad("CUTHEAD.ARC", Concat({before, header}), kDamaged);
  Bytes cutData = Member("CUT.TXT", 100);
  cutData.resize(cutData.size() - 90);
  bad("CUTDATA.ARC", Concat({before, cutData}), kDamaged);
  bad("HUGESIZE.ARC",
      Concat({before, Header({.name = "HUGE.TXT", .compressedSize = 0xFFFFFFFF}), Bytes(8, 0)}),
      kDamaged);
  bad("PASTEND.ARC", Concat({before, Header({.name = "FAR.TXT", .compressedSize = 5000}), after}),
      kDamaged);
  bad("NONUL.ARC", Concat({before, Member("ABCDEFGHIJKLM", 3), EndMarker()}), kDamaged);
  bad("GARBAGE.ARC", Concat({before, Bytes{'j', 'u', 'n', 'k'}, after, EndMarker()}), kDamaged);
  bad("NOEND.ARC", before, kDamaged);
  bad("PKZIP.ARC", Bytes{'P', 'K', 3, 4, 20, 0, 0, 0, 8, 0, 0x1A, 0}, kCannot);
  Bytes random(4096);
  std::mt19937 generator(20240501);
  for (std::uint8_t& byte : random) byte = static_cast<std::uint8_t>(generator());
  random[0] = 'R';
  bad("RANDOM.ARC", random, kCannot);
  bad("EMPTY.ARC", {}, kCannot);
  bad("ONLY1A.ARC", {0x1A}, kDamaged);
  expect("CUTHEAD", {"BEFORE.TXT"});
  expect("CUTDATA", {"BEFORE.TXT"});
  expect("HUGESIZE", {"BEFORE.TXT"});
  expect("PASTEND", {"BEFORE.TXT"});
  expect("NONUL", {"BEFORE.TXT"});
  expect("GARBAGE", {"BEFORE.TXT"});
  expect("NOEND", {"BEFORE.TXT"});

  // Odd but whole archives: every member is catalogued.
  bad("NAMES.ARC",
      Concat({Member("\x01\x07\x1b.TXT", 2), Member("\x80\xe9\xff.TXT", 2), Member("", 2),
              Member("----", 2), Member("--------.TXT", 2), after, EndMarker()}),
      "  AFTER.TXT");
  expect("NAMES", {"???.TXT", "\x80\xe9\xff.TXT", "", "?---", "?-------.TXT", "AFTER.TXT"});
  bad("METHODS.ARC", Concat({Member("ODD.BIN", 4, 77), Member("OLD.COM", 4, 1), EndMarker()}),
      "  OLD.COM");
  expect("METHODS", {"ODD.BIN", "OLD.COM"});
  bad("DATES.ARC",
      Concat({Header({.name = "WHEN.TXT", .date = 0xFFFF, .time = 0xFFFF}),
              Header({.name = "ZERO.TXT", .date = 0, .time = 0}), EndMarker()}),
      "  ZERO.TXT");
  expect("DATES", {"WHEN.TXT", "ZERO.TXT"});
  bad("NESTED.ARC", Concat({Nested(200, Member("DEEP.TXT", 3)), EndMarker()}), "  DEEP.TXT");
  expect("NESTED", {"DEEP.TXT"});
  Bytes many;
  for (int i = 0; i < 10000; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "M%05d.TXT", i);
    Append(many, Member(name, 1));
    expected.insert(std::string("MANY:") + name);
  }
  Append(many, EndMarker());
  bad("MANY.ARC", many, "  M09999.TXT");

  // Entries named like archives that are no files to read.
  tree.MakeDirectory("a/FOLDER.ARC");
  notes["FOLDER.ARC"] = kCannot;
  ASSERT_EQ(::mkfifo(tree.At("a/PIPE.ARC").c_str(), 0644), 0);
  notes["PIPE.ARC"] = kCannot;
  // A symbolic link in a loop: listed, and it cannot be opened.
  ASSERT_EQ(::symlink("LOOP.ARC", tree.At("a/LOOP.ARC").c_str()), 0);
  notes["LOOP.ARC"] = kCannot;
  WriteArchive("SECRET.ARC", Concat({Member("HIDDEN.TXT", 2), EndMarker()}));
  ::chmod(tree.At("a/SECRET.ARC").c_str(), 0);
  notes["SECRET.ARC"] = kCannot;

  // dir lists them in name order; the good ZGOOD.ARC comes last, so every
  // other one has a successor at whose listing its note can be read.
  // A good archive's last window line is its last member.
  notes["AGOOD.ARC"] = "  TWO.DAT";
  notes["MGOOD.ARC"] = "  THREE.TXT";

  const std::vector<std::string> shown = RunCatalogue();
  std::vector<std::string> wanted;
  for (const auto& [name, note] : notes) wanted.push_back(name + ": " + note);
  EXPECT_EQ(shown, wanted);
  EXPECT_EQ(CataloguedMembers(Catalogue()), expected);
  EXPECT_FALSE(tree.Exists("c/temp0.$$$"));
  EXPECT_FALSE(tree.Exists("c/temp1.$$$"));
}

}  // namespace
}  // namespace mirnovet
