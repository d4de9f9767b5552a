// The member pass over real archives made at test time: damaged members
// found as the formats' own testers find them, nested archives catalogued
// with their chains, and the limits that stop a bomb.
#include "catalogue/member_pass.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/member_visit.h"
#include "platform/archives/archive_formats.h"
#include "support/run_command.h"
#include "support/temp_tree.h"

namespace mirnovet {
namespace {

using testing::RunCommand;
using testing::TempTree;

std::vector<std::uint8_t> Bytes(const std::string& text) {
  return {text.begin(), text.end()};
}

struct Seen final : MemberPassFindings {
  void OnNestedRecord(const CatalogRecord& record, const NestedPlace& place) override {
    lines.push_back(std::string(record.archiveName) + "|" + std::string(record.fileName));
    formatted.push_back(FormatCatalogRecord(record));
    parents.push_back(std::to_string(place.line) + "<" + std::to_string(place.parentLine));
  }
  void OnMemberProblem(const MemberProblem& problem) override {
    problems.push_back(problem.chain + "|" + problem.member + "|" + DescribeMemberProblem(problem));
  }
  void OnMemberVerdict(const MemberVerdict& verdict) override {
    verdicts.push_back(std::to_string(verdict.line) + "|" + DescribeMemberVerdict(verdict));
  }
  std::vector<std::string> lines;
  std::vector<std::string> verdicts;
  std::vector<std::string> formatted;
  std::vector<std::string> problems;
  std::vector<std::string> parents;  // "line<parent's line"
};

Seen Pass(const std::string& archive, MemberPassOptions options) {
  std::vector<std::uint8_t> bytes = Bytes(archive);
  MemoryByteSource source(bytes);
  Seen seen;
  MemberPass(options).Run(source, "TOP", "LABEL", seen);
  return seen;
}

constexpr MemberPassOptions kTest{MemberTesting::kTest, 0, ArchiveFormats::All()};

// Some text that packs well, different for each name.
std::string Text(const std::string& name, int lines) {
  std::string text;
  for (int i = 0; i < lines; ++i) text += name + " line " + std::to_string(i) + " of the file\n";
  return text;
}

class Collector final : public ArchiveMemberSink {
 public:
  void OnMember(const ArchiveMember& member) override { members.push_back(member); }
  std::vector<ArchiveMember> members;
};

// Where the first member's packed bytes are, by the format's own walk.
std::uint64_t FirstMemberMiddle(const std::string& archive) {
  std::vector<std::uint8_t> bytes = Bytes(archive);
  MemoryByteSource source(bytes);
  for (const ArchiveFormatRow& row : ArchiveFormatTable()) {
    if (row.bid == nullptr || !row.bid(source)) continue;
    Collector members;
    row.walk(source, members);
    if (members.members.empty()) continue;
    const ArchiveMember& first = members.members.front();
    std::uint64_t data = first.dataOffset;
    if (data == kDataOffsetUnknown) {
      // ZIP's local header: 30 bytes, the name and the extra field; it is
      // looked for from where the directory says, which bytes put before
      // the archive may leave short of it.
      const std::string local = "PK\x03\x04";
      const std::uint64_t at = static_cast<std::uint64_t>(
          std::search(bytes.begin() + static_cast<std::ptrdiff_t>(first.headerOffset), bytes.end(),
                      local.begin(), local.end()) -
          bytes.begin());
      data =
          at + 30 + (bytes[at + 26] | bytes[at + 27] << 8) + (bytes[at + 28] | bytes[at + 29] << 8);
    }
    return data + first.compressedSize / 2;
  }
  return 0;
}

struct ToolCase {
  const char* name;  // the case's name
  const char* archive;
  std::vector<std::string> make;  // the archive's name is appended, then the files
  std::vector<std::string> test;  // the archive's name is appended
  // A self-extractor made of a small DOS program and the archive: the
  // program's name and what is run on it after, or nullptr for the archive.
  const char* program = nullptr;
  const char* after = "true";
};

// A DOS program of 1000 bytes: its MZ header says two pages, the last of
// them using 488 bytes.
std::string Stub() {
  std::string stub(1000, '\x90');
  stub[0] = 'M';
  stub[1] = 'Z';
  stub[2] = static_cast<char>((1000 - 512) & 0xFF);
  stub[3] = static_cast<char>((1000 - 512) >> 8);
  stub[4] = 2;
  stub[5] = 0;
  return stub;
}

class AgreesWithToolsTest : public ::testing::TestWithParam<ToolCase> {};

// Each format's own tester and --test give the same verdict on the intact
// archive and on one whose first member has a byte changed.
TEST_P(AgreesWithToolsTest, SameVerdictIntactAndDamaged) {
  const ToolCase& c = GetParam();
  TempTree tree;
  tree.WriteFile("ONE.TXT", Text("one", 300));
  tree.WriteFile("TWO.TXT", Text("two", 300));
  const std::string archive = tree.At(c.archive);
  std::vector<std::string> make = {"sh", "-c", "cd \"$0\" && exec \"$@\"", tree.path()};
  make.insert(make.end(), c.make.begin(), c.make.end());
  make.insert(make.end(), {c.archive, "ONE.TXT", "TWO.TXT"});
  ASSERT_EQ(RunCommand(make).exitStatus, 0);
  std::string file = c.archive;
  if (c.program != nullptr) {
    file = c.program;
    tree.WriteFile(file, Stub() + tree.ReadFile(c.archive));
    ASSERT_EQ(
        RunCommand({"sh", "-c", std::string("cd \"$0\" && ") + c.after, tree.path()}).exitStatus,
        0);
  }

  auto toolSaysGood = [&] {
    std::vector<std::string> test = c.test;
    test.push_back(tree.At(file));
    return RunCommand(test).exitStatus == 0;
  };
  const std::string intact = tree.ReadFile(file);
  EXPECT_TRUE(toolSaysGood());
  const Seen good = Pass(intact, kTest);
  EXPECT_TRUE(good.problems.empty());
  EXPECT_EQ(good.verdicts, (std::vector<std::string>{"0|OK", "1|OK"}));

  std::string damaged = intact;
  damaged[FirstMemberMiddle(intact)] ^= 0x55;
  tree.WriteFile(file, damaged);
  EXPECT_FALSE(toolSaysGood());
  const Seen seen = Pass(damaged, kTest);
  ASSERT_EQ(seen.problems.size(), 1u);
  EXPECT_EQ(seen.problems[0].rfind("TOP|ONE.TXT|", 0), 0u) << seen.problems[0];
  EXPECT_TRUE(seen.lines.empty());
  // Each member has its verdict, the damaged one the problem's reason.
  ASSERT_EQ(seen.verdicts.size(), 2u);
  EXPECT_EQ(seen.verdicts[0], "0|" + seen.problems[0].substr(std::string("TOP|ONE.TXT|").size()));
  EXPECT_EQ(seen.verdicts[1], "1|OK");
}

INSTANTIATE_TEST_SUITE_P(
    Formats, AgreesWithToolsTest,
    ::testing::Values(ToolCase{"Arc", "T.ARC", {"arc", "a"}, {"arc", "t"}},
                      ToolCase{"Nomarch", "N.ARC", {"arc", "a"}, {"nomarch", "-t"}},
                      ToolCase{"Zip", "T.ZIP", {"zip", "-q"}, {"unzip", "-tq"}},
                      ToolCase{"Arj", "T.ARJ", {"arj", "a", "-y"}, {"arj", "t"}},
                      ToolCase{"Lzh", "T.LZH", {"jlha", "a"}, {"lhasa", "t"}},
                      ToolCase{"ZipSfx",
                               "T.ZIP",
                               {"zip", "-q"},
                               {"unzip", "-tq"},
                               "ZIPSFX.EXE",
                               "zip -q -A ZIPSFX.EXE"},
                      // Its offsets left as the archive alone had them: unzip
                      // warns of the bytes before it (exit 1), and tests.
                      ToolCase{"ZipSfxOffsetsLeft",
                               "T.ZIP",
                               {"zip", "-q"},
                               {"sh", "-c", "unzip -tq \"$0\"; [ $? -le 1 ]"},
                               "ZIPSFX.EXE"},
                      ToolCase{"ArjSfx", "T.ARJ", {"arj", "a", "-y"}, {"arj", "t"}, "ARJSFX.EXE"},
                      ToolCase{"LzhSfx", "T.LZH", {"jlha", "a"}, {"lhasa", "t"}, "LZHSFX.EXE"}),
    [](const ::testing::TestParamInfo<ToolCase>& param) { return std::string(param.param.name); });

// A ZIP holding an ARC and a ZIP that holds another ARC.
class NestedTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tree_.WriteFile("A.TXT", Text("a", 100));
    tree_.WriteFile("B.TXT", Text("b", 100));
    Run({"arc", "a", "IN.ARC", "A.TXT", "B.TXT"});
    Run({"zip", "-q", "MID.ZIP", "IN.ARC", "A.TXT"});
    Run({"zip", "-q", "TOP.ZIP", "IN.ARC", "MID.ZIP"});
    top_ = tree_.ReadFile("TOP.ZIP");
  }
  void Run(std::vector<std::string> argv) {
    argv.insert(argv.begin(), {"sh", "-c", "cd \"$0\" && exec \"$@\"", tree_.path()});
    ASSERT_EQ(RunCommand(argv).exitStatus, 0);
  }
  TempTree tree_;
  std::string top_;
};

TEST_F(NestedTest, EveryLevelCataloguedWithItsChain) {
  const Seen seen = Pass(top_, {MemberTesting::kOff, 3, ArchiveFormats::All()});
  EXPECT_EQ(seen.lines, (std::vector<std::string>{
                            "TOP>IN.ARC|A.TXT       ", "TOP>IN.ARC|B.TXT       ",
                            "TOP>MID.ZIP|IN.ARC      ", "TOP>MID.ZIP|A.TXT       ",
                            "TOP>MID.ZIP>IN.ARC|A.TXT       ", "TOP>MID.ZIP>IN.ARC|B.TXT       "}));
  EXPECT_TRUE(seen.problems.empty());
  // Each nested line's parent is the member that holds it: the top level's
  // IN.ARC (0) and MID.ZIP (1), then MID.ZIP's IN.ARC (4).
  EXPECT_EQ(seen.parents, (std::vector<std::string>{"2<0", "3<0", "4<1", "5<1", "6<4", "7<4"}));
  // Untested, the members decoded whole to be opened have their verdicts;
  // the text files, let go as nothing to open, have none.
  EXPECT_EQ(seen.verdicts, (std::vector<std::string>{"0|OK", "1|OK", "4|OK"}));
}

// A nested line reads back into its eight fields, the chain whole.
TEST_F(NestedTest, NestedLinesReadBackWithTheirChain) {
  const Seen seen = Pass(top_, {MemberTesting::kOff, 3, ArchiveFormats::All()});
  ASSERT_FALSE(seen.formatted.empty());
  for (const std::string& line : seen.formatted) {
    const std::optional<CatalogRecord> record = ParseCatalogueLine(line);
    ASSERT_TRUE(record.has_value()) << line;
    EXPECT_EQ(record->archiveName.substr(0, 4), "TOP>") << line;
    EXPECT_EQ(record->volumeLabel, "LABEL") << line;
  }
}

// Tested and opened at once, every line has one verdict: the top level's
// own members by their place, the nested ones after them as recorded.
TEST_F(NestedTest, EveryLineTestedHasItsVerdict) {
  const Seen seen = Pass(top_, {MemberTesting::kTest, 3, ArchiveFormats::All()});
  std::vector<std::string> verdicts = seen.verdicts;
  std::sort(verdicts.begin(), verdicts.end());
  std::vector<std::string> expected;
  for (std::size_t line = 0; line < 2 + seen.lines.size(); ++line) {
    expected.push_back(std::to_string(line) + "|OK");
  }
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(seen.lines.size(), 6u);
  EXPECT_EQ(verdicts, expected);
}

// Without --test, a member that fails while it is being opened is named;
// one that is no archive is let go without a word, as it is not tested.
TEST_F(NestedTest, AMemberThatFailsWhileOpenedIsAProblemUntested) {
  Run({"zip", "-q", "-0", "ARCFIRST.ZIP", "IN.ARC", "A.TXT"});
  Run({"zip", "-q", "-0", "TXTFIRST.ZIP", "A.TXT", "IN.ARC"});
  constexpr MemberPassOptions kNestedOnly{MemberTesting::kOff, 1, ArchiveFormats::All()};
  std::string arcFirst = tree_.ReadFile("ARCFIRST.ZIP");
  arcFirst[FirstMemberMiddle(arcFirst)] ^= 0x55;
  const Seen opened = Pass(arcFirst, kNestedOnly);
  EXPECT_EQ(opened.problems, (std::vector<std::string>{"TOP|IN.ARC|CRC error"}));
  // Decoded whole to be opened, it has the verdict a test would give it.
  EXPECT_EQ(opened.verdicts, (std::vector<std::string>{"0|CRC error"}));
  std::string textFirst = tree_.ReadFile("TXTFIRST.ZIP");
  textFirst[FirstMemberMiddle(textFirst)] ^= 0x55;
  const Seen letGo = Pass(textFirst, kNestedOnly);
  EXPECT_TRUE(letGo.problems.empty());
  EXPECT_EQ(letGo.lines.size(), 2u);
  // The damaged text file was let go untested: no verdict; IN.ARC has its.
  EXPECT_EQ(letGo.verdicts, (std::vector<std::string>{"1|OK"}));
}

TEST_F(NestedTest, ArchivesBelowTheDepthAreNamedNotOpened) {
  const Seen seen = Pass(top_, {MemberTesting::kOff, 1, ArchiveFormats::All()});
  EXPECT_EQ(seen.lines.size(), 4u);
  EXPECT_EQ(seen.problems,
            (std::vector<std::string>{
                "TOP>MID.ZIP|IN.ARC|an archive nested deeper than asked for: not opened"}));
}

TEST_F(NestedTest, OnlyTheChosenFormatsAreOpened) {
  const Seen seen = Pass(top_, {MemberTesting::kOff, 3, ArchiveFormats::Of({ArchiveFormat::kZip})});
  EXPECT_EQ(seen.lines,
            (std::vector<std::string>{"TOP>MID.ZIP|IN.ARC      ", "TOP>MID.ZIP|A.TXT       "}));
}

TEST_F(NestedTest, NothingIsDecodedWithoutTheOptions) {
  const Seen seen = Pass(top_ + "", {MemberTesting::kOff, 0, ArchiveFormats::All()});
  EXPECT_TRUE(seen.lines.empty());
  EXPECT_TRUE(seen.problems.empty());
}

// A ZIP holding a FAT floppy with an ARC in its root, two in SUB and
// SUB\DEEP, one in OTHER (made after SUB, so after it in the root).
class NestedImageTest : public NestedTest {
 protected:
  void SetUp() override {
    NestedTest::SetUp();
    Run({"sh", "-c",
         "mkfs.fat -C -F 12 FLOPPY.IMG 1440 >/dev/null && mmd -i FLOPPY.IMG ::/SUB ::/SUB/DEEP "
         "::/OTHER && cp IN.ARC R.ARC && cp IN.ARC S.ARC && cp IN.ARC D.ARC && cp IN.ARC O.ARC "
         "&& mcopy -i FLOPPY.IMG R.ARC ::/ && mcopy -i FLOPPY.IMG S.ARC ::/SUB && mcopy -i "
         "FLOPPY.IMG D.ARC ::/SUB/DEEP && mcopy -i FLOPPY.IMG O.ARC ::/OTHER && zip -q DISKS.ZIP "
         "FLOPPY.IMG"});
    disks_ = tree_.ReadFile("DISKS.ZIP");
  }
  // The archives' chains, one for each of their lines with A.TXT.
  std::vector<std::string> Chains(ImageDirectories directories) {
    MemberPassOptions options{MemberTesting::kOff, 2, ArchiveFormats::All(), directories};
    const Seen seen = Pass(disks_, options);
    EXPECT_TRUE(seen.problems.empty());
    std::vector<std::string> chains;
    for (std::size_t i = 0; i < seen.lines.size(); ++i) {
      // Every nested line lies in the image, the top level's line 0.
      EXPECT_EQ(seen.parents[i], std::to_string(i + 1) + "<0");
      if (seen.lines[i].ends_with("|A.TXT       ")) {
        chains.push_back(seen.lines[i].substr(0, seen.lines[i].find('|')));
      }
    }
    return chains;
  }
  std::string disks_;
};

// As a disk is walked: its root alone, or with -r every directory, depth
// first in the directory's order, each archive named by its path on the
// image.
TEST_F(NestedImageTest, RootAloneOrTheWholeTreeAsTheDiskIsWalked) {
  EXPECT_EQ(Chains(ImageDirectories::kRootOnly),
            (std::vector<std::string>{"TOP>FLOPPY.IMG>R.ARC"}));
  EXPECT_EQ(
      Chains(ImageDirectories::kWholeTree),
      (std::vector<std::string>{"TOP>FLOPPY.IMG>R.ARC", "TOP>FLOPPY.IMG>SUB\\S.ARC",
                                "TOP>FLOPPY.IMG>SUB\\DEEP\\D.ARC", "TOP>FLOPPY.IMG>OTHER\\O.ARC"}));
}

// What may not stand in a part of the chain is shown as '?': the field's
// separator, the chain mark, the '\' that joins an image's directories to
// a name, and control characters.
TEST(ChainPartTest, WhatWouldSplitTheChainIsShownAsAQuestionMark) {
  const std::pair<std::string, std::string> cases[] = {
      {"TOOLS.ARC", "TOOLS.ARC"}, {"A,B.ARC", "A?B.ARC"},  {"A>B.ARC", "A?B.ARC"},
      {"A\\B.ARC", "A?B.ARC"},    {"A\tB.ARC", "A?B.ARC"}, {"A\x7F.ARC", "A?.ARC"},
  };
  for (const auto& [name, shown] : cases) EXPECT_EQ(ChainPart(name), shown) << name;
}

// SUB's directory given an entry LOOP that leads back to SUB itself
// (SUB is the floppy's first cluster, 2, whose directory begins at byte
// 16896; its fourth entry follows ".", ".." and S.ARC): SUB is walked once,
// and LOOP named.
TEST_F(NestedImageTest, ADirectoryMetAgainIsWalkedOnce) {
  Run({"sh", "-c",
       "mkfs.fat -C -F 12 LOOP.IMG 1440 >/dev/null && mmd -i LOOP.IMG ::/SUB && mcopy -i "
       "LOOP.IMG S.ARC ::/SUB && printf 'LOOP       \\020' | dd of=LOOP.IMG bs=1 seek=16992 "
       "conv=notrunc 2>/dev/null && printf '\\002\\000' | dd of=LOOP.IMG bs=1 seek=17018 "
       "conv=notrunc 2>/dev/null && mdir -i LOOP.IMG ::/SUB/LOOP/LOOP | grep -q 'S  *ARC' && zip "
       "-q LOOP.ZIP LOOP.IMG"});
  const Seen seen = Pass(tree_.ReadFile("LOOP.ZIP"), {MemberTesting::kOff, 2, ArchiveFormats::All(),
                                                      ImageDirectories::kWholeTree});
  EXPECT_EQ(seen.lines, (std::vector<std::string>{"TOP>LOOP.IMG>SUB\\S.ARC|A.TXT       ",
                                                  "TOP>LOOP.IMG>SUB\\S.ARC|B.TXT       "}));
  // Named as damage, as the disks' own walk names it.
  EXPECT_EQ(
      seen.problems,
      (std::vector<std::string>{"TOP>LOOP.IMG||directory LOOP leads back to one walked already"}));
}

// The floppy above gzipped and zipped, inside an archive of a format
// chosen: each opened as the image itself would be, one level.
TEST_F(NestedImageTest, ImagesInGzipAndZipFilesAreOpenedAsTheImage) {
  Run({"sh", "-c",
       "gzip -c FLOPPY.IMG > FLOPPY.GZ && zip -q FLOPPY.ZIP FLOPPY.IMG && zip -q GZIPPED.ZIP "
       "FLOPPY.GZ && zip -q ZIPGZ.ZIP GZIPPED.ZIP && arc a WRAPPED.ARC FLOPPY.GZ FLOPPY.ZIP "
       "ZIPGZ.ZIP >/dev/null"});
  struct Case {
    const char* archive;
    ArchiveFormats formats;
    std::vector<std::string> lines;
  };
  const ArchiveFormats arcOnly = ArchiveFormats::Of({ArchiveFormat::kArc});
  for (const Case& c : {
           Case{"GZIPPED.ZIP", ArchiveFormats::All(), {"TOP>FLOPPY.GZ>R.ARC|A.TXT       "}},
           // ZIP not chosen: its files are looked at as images alone, also
           // in a ZIP holding a ZIP holding a gzipped floppy.
           Case{"WRAPPED.ARC",
                arcOnly,
                {"TOP>FLOPPY.GZ>R.ARC|A.TXT       ", "TOP>FLOPPY.ZIP>FLOPPY.IMG>R.ARC|A.TXT       ",
                 "TOP>ZIPGZ.ZIP>GZIPPED.ZIP>FLOPPY.GZ>R.ARC|A.TXT       "}},
       }) {
    const Seen seen = Pass(tree_.ReadFile(c.archive), {MemberTesting::kOff, 1, c.formats});
    std::vector<std::string> lines;
    for (const std::string& line : seen.lines) {
      if (line.ends_with("|A.TXT       ")) lines.push_back(line);
    }
    EXPECT_EQ(lines, c.lines) << c.archive;
  }
  // One level further down, past the depth, the containers are passed by
  // without a word, as members of no chosen format are.
  Run({"arc", "a", "DEEPER.ARC", "WRAPPED.ARC"});
  const Seen deeper = Pass(tree_.ReadFile("DEEPER.ARC"),
                           {MemberTesting::kOff, 1, ArchiveFormats::Of({ArchiveFormat::kArc})});
  EXPECT_EQ(deeper.lines.size(), 3u);
  EXPECT_TRUE(deeper.problems.empty());
}

// The floppy gzipped in two parts put one after the other (as cat of two
// gzip files, or pigz, make one), in a ZIP: the gzip file is read as one
// stream of all its parts, as gzip -d reads it; a part whose CRC is wrong
// makes it a damaged gzip file.
TEST_F(NestedImageTest, AGzipFileOfSeveralPartsIsReadWhole) {
  Run({"sh", "-c",
       "head -c 700000 FLOPPY.IMG | gzip -c > PARTS.GZ && tail -c +700001 FLOPPY.IMG | gzip -c >> "
       "PARTS.GZ && gzip -dc PARTS.GZ | cmp - FLOPPY.IMG && zip -q PARTS.ZIP PARTS.GZ && cp "
       "PARTS.GZ BAD.GZ && printf X | dd of=BAD.GZ bs=1 seek=$(($(stat -c %s BAD.GZ) - 8)) "
       "conv=notrunc 2>/dev/null && ! gzip -t BAD.GZ 2>/dev/null && zip -q BAD.ZIP BAD.GZ"});
  const MemberPassOptions options{MemberTesting::kOff, 1, ArchiveFormats::All()};
  const Seen whole = Pass(tree_.ReadFile("PARTS.ZIP"), options);
  EXPECT_TRUE(whole.problems.empty()) << whole.problems.front();
  EXPECT_EQ(whole.lines, (std::vector<std::string>{"TOP>PARTS.GZ>R.ARC|A.TXT       ",
                                                   "TOP>PARTS.GZ>R.ARC|B.TXT       "}));
  const Seen bad = Pass(tree_.ReadFile("BAD.ZIP"), options);
  EXPECT_TRUE(bad.lines.empty());
  EXPECT_EQ(bad.problems, (std::vector<std::string>{"TOP>BAD.GZ||a damaged gzip file: CRC error"}));
}

// Mostly empty FAT images gzipped twice, each alone in a ZIP: what their
// gzip files unpack to counts as the member's decoded bytes, so the ratio
// stops the first (60 MiB from a few KiB), and the second (100 MiB) is too
// large to hold.
TEST(NestedContainerBombTest, WhatAContainerUnpacksCountsTowardTheLimits) {
  TempTree tree;
  struct Case {
    const char* blocks;  // the image's 1 KiB blocks
    const char* problem;
  };
  for (const Case& c :
       {Case{"61440",
             "TOP|Z.GZ|nested archives decode to more than 1000 times the archive's "
             "size: not opened further"},
        Case{"102400",
             "TOP|Z.GZ|larger than the 64 MiB a nested archive may take in memory: not "
             "opened"}}) {
    const auto made =
        RunCommand({"sh", "-c",
                    "cd \"$0\" && rm -f Z.IMG Z.ZIP && mkfs.fat -C Z.IMG " + std::string(c.blocks) +
                        " >/dev/null && gzip -9 -c Z.IMG | gzip -9 > Z.GZ && zip -q -0 Z.ZIP Z.GZ",
                    tree.path()});
    ASSERT_EQ(made.exitStatus, 0) << made.error;
    const Seen seen = Pass(tree.ReadFile("Z.ZIP"), {MemberTesting::kOff, 2, ArchiveFormats::All()});
    EXPECT_EQ(seen.problems, (std::vector<std::string>{c.problem})) << c.blocks;
  }
}

// A ZIP of 16 ZIPs of 16 ZIPs ... of a file of zeros: the first limit it
// reaches stops all decoding of it, named once.
TEST(NestedBombTest, StopsAtItsLimitWithOneNamedProblem) {
  TempTree tree;
  auto run = [&](const std::string& line) {
    ASSERT_EQ(RunCommand({"sh", "-c", "cd \"$0\" && " + line, tree.path()}).exitStatus, 0);
  };
  run("head -c 1048576 /dev/zero > Z.DAT && zip -q -9 L0.ZIP Z.DAT");
  for (int level = 1; level <= 4; ++level) {
    const std::string below = "L" + std::to_string(level - 1) + ".ZIP";
    std::string line = "mkdir d && for i in 0 1 2 3 4 5 6 7 8 9 A B C D E F; do cp " + below +
                       " d/$i.ZIP; done && cd d && zip -q ../L" + std::to_string(level) +
                       ".ZIP *.ZIP && cd .. && rm -r d";
    run(line);
  }
  const Seen seen = Pass(tree.ReadFile("L4.ZIP"), {MemberTesting::kTest, 5, ArchiveFormats::All()});
  ASSERT_EQ(seen.problems.size(), 1u);
  EXPECT_NE(seen.problems[0].find("times the archive's size: not opened further"),
            std::string::npos)
      << seen.problems[0];
  // The top level's 16 members are tested all the same, each once.
  std::vector<std::string> topLevel;
  for (const std::string& verdict : seen.verdicts) {
    if (std::stoul(verdict.substr(0, verdict.find('|'))) < 16) topLevel.push_back(verdict);
  }
  std::sort(topLevel.begin(), topLevel.end());
  std::vector<std::string> expected;
  for (int line = 0; line < 16; ++line) expected.push_back(std::to_string(line) + "|OK");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(topLevel, expected);
}

}  // namespace
}  // namespace mirnovet
