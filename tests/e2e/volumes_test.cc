// The real binary in batch mode over directories as disks: a multi-volume
// ARJ set and a split ZIP lying together, the same with a volume gone, a
// stack of floppies with one volume each (listed, and tested where a member
// lies whole on one), and self-extracting programs beside a program that is
// only a program.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "support/arc_bytes.h"
#include "support/e2e_program.h"
#include "support/run_command.h"
#include "support/temp_tree.h"

namespace mirnovet::testing {
namespace {

// Bytes that no archiver packs, so that the member crosses volumes.
std::string Noise(std::size_t length) {
  std::string bytes(length, '\0');
  std::uint32_t state = 99;
  for (char& byte : bytes) {
    state = state * 1103515245u + 12345u;
    byte = static_cast<char>(state >> 24);
  }
  return bytes;
}

void Make(const TempTree& tree, std::vector<std::string> tool) {
  std::vector<std::string> command = {"sh", "-c", "cd \"$0\" && shift && exec \"$@\"", tree.path(),
                                      "--"};
  command.insert(command.end(), tool.begin(), tool.end());
  const CommandResult made = RunCommand(command, {"TZ=UTC"});
  ASSERT_EQ(made.exitStatus, 0) << made.output << made.error;
}

CommandResult Batch(const std::vector<std::string>& disks, bool everyFormat = true) {
  std::vector<std::string> command = {kMirnovetBinary, "--batch", "-q", "-o", "-"};
  if (everyFormat) command.insert(command.end(), {"--formats", "all"});
  command.insert(command.end(), disks.begin(), disks.end());
  return RunCommand(command, {"TZ=UTC"});
}

// A catalogue line's name and its original and packed sizes.
std::string Sizes(const std::string& name, const std::string& archive, long long original,
                  long long packed) {
  const std::string o = std::to_string(original);
  const std::string p = std::to_string(packed);
  return name + std::string(12 - name.size(), ' ') + ", " + archive + ",  no label, " +
         std::string(9 - o.size(), ' ') + o + ", " + std::string(7 - p.size(), ' ') + p + ",";
}

// Each line of `output` cut after its packed size.
std::vector<std::string> Cut(const std::string& output) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < output.size()) {
    const std::size_t end = output.find('\n', at);
    const std::string line = output.substr(at, end - at);
    std::size_t comma = 0;
    for (int i = 0; i < 5 && comma != std::string::npos; ++i) comma = line.find(',', comma + 1);
    lines.push_back(line.substr(0, comma + 1));
    at = end == std::string::npos ? output.size() : end + 1;
  }
  return lines;
}

class VolumesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    files_.WriteFile("BIG1.BIN", Noise(300000));
    files_.WriteFile("SMALL.TXT", "small\n");
    Make(files_, {"arj", "a", "-v50K", "-y", set_.At("SET.ARJ"), "BIG1.BIN", "SMALL.TXT"});
    Make(files_, {"zip", "-q", "-X", "-s", "64k", set_.At("SPLIT.ZIP"), "BIG1.BIN", "SMALL.TXT"});
  }
  TempTree files_, set_;
};

// The packed size "unzip -v" gives the member `name`: its third column.
long long UnzipPacked(const std::string& archive, const std::string& name) {
  const CommandResult listed = RunCommand({"unzip", "-v", archive});
  const std::size_t end = listed.output.find("  " + name + "\n");
  const std::size_t start = listed.output.rfind('\n', end) + 1;
  std::istringstream words(listed.output.substr(start, end - start));
  std::string length, method;
  long long packed = -1;
  words >> length >> method >> packed;
  return packed;
}

TEST_F(VolumesTest, ASetInOneDirectoryIsOneArchiveWithEachMemberOnce) {
  const CommandResult run = Batch({set_.path()});
  EXPECT_EQ(run.exitStatus, 0) << run.error;
  const long long packed = UnzipPacked(set_.At("SPLIT.ZIP"), "BIG1.BIN");
  const std::vector<std::string> expected = {
      Sizes("BIG1.BIN", "SET.ARJ", 300000, 300000), Sizes("SMALL.TXT", "SET.ARJ", 6, 6),
      Sizes("BIG1.BIN", "SPLIT.ZIP", 300000, packed), Sizes("SMALL.TXT", "SPLIT.ZIP", 6, 6)};
  EXPECT_EQ(Cut(run.output), expected) << run.output;
  // The later volumes (SET.A01 ..., which dir lists too) are no archives
  // of their own.
  const CommandResult counted =
      RunCommand({kMirnovetBinary, "--batch", "--formats", "all", "-o", "-", set_.path()});
  EXPECT_NE(counted.error.find("1 disk, 2 archives, 4 lines; everything read"), std::string::npos)
      << counted.error;
}

TEST_F(VolumesTest, AMissingVolumeIsNamedAsDamageOfItsSet) {
  Make(set_, {"rm", "SET.A03", "SPLIT.z02"});
  const CommandResult run = Batch({set_.path()});
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_NE(run.error.find("\\SET.ARJ: damaged at byte"), std::string::npos) << run.error;
  EXPECT_NE(run.error.find(": volume SET.A03 missing"), std::string::npos) << run.error;
  EXPECT_NE(run.error.find("\\SPLIT.ZIP: damaged at byte 0: volume SPLIT.Z02 missing"),
            std::string::npos)
      << run.error;
}

// The size "arj l" lists of BIG1.BIN in one volume.
long long ArjPiece(const std::string& volume) {
  const CommandResult listed = RunCommand({"arj", "l", volume});
  const std::size_t at = listed.output.find("BIG1.BIN");
  return at == std::string::npos ? -1 : std::stoll(listed.output.substr(at + 8));
}

// Each volume on a floppy of its own: an ARJ volume, the first or a later
// one, lists its piece as arj lists it; a ZIP spanned over floppies under
// one name lists on its first disk the member that begins there and on its
// last the member that begins on that one, each member once; none is a
// problem.
TEST_F(VolumesTest, OnAStackOfFloppiesEachPieceIsListedAsFarAsItGoes) {
  TempTree first, second, spanned, last;
  Make(set_, {"cp", "SET.ARJ", first.At("SET.ARJ")});
  Make(set_, {"cp", "SET.A01", second.At("SET.A01")});
  Make(set_, {"cp", "SPLIT.z01", spanned.At("SPLIT.ZIP")});
  Make(set_, {"cp", "SPLIT.ZIP", last.At("SPLIT.ZIP")});
  const long long packed = UnzipPacked(set_.At("SPLIT.ZIP"), "BIG1.BIN");
  const long long piece = ArjPiece(first.At("SET.ARJ"));
  const long long next = ArjPiece(second.At("SET.A01"));
  ASSERT_GT(piece, 0);
  ASSERT_GT(next, 0);
  const CommandResult run = Batch({first.path(), second.path(), spanned.path(), last.path()});
  EXPECT_EQ(run.exitStatus, 0) << run.error;
  EXPECT_EQ(run.error, "");
  const std::vector<std::string> expected = {
      Sizes("BIG1.BIN", "SET.ARJ", piece, piece), Sizes("BIG1.BIN", "SET.A01", next, next),
      Sizes("BIG1.BIN", "SPLIT.ZIP", 300000, packed), Sizes("SMALL.TXT", "SPLIT.ZIP", 6, 6)};
  EXPECT_EQ(Cut(run.output), expected) << run.output;
}

// Every piece of a split ZIP on a floppy of its own, with only zip's
// formats chosen: BIG1.BIN begins on the first piece, SMALL.TXT and
// MORE.BIN on the fifth, and the others lie inside their data. Under the
// pieces' own names (SPLIT.Z01 ...) each member is listed once, on the disk
// it begins on, and no piece is a problem. Under the one name every disk
// of a spanned set bears, the pieces inside a member's data cannot be told
// from a file that is no archive, and are said to be none; the others are
// listed as before.
TEST_F(VolumesTest, EveryPieceOfAZipOnAFloppyOfItsOwnIsListedAsFarAsItGoes) {
  files_.WriteFile("MORE.BIN", Noise(100000));
  TempTree set;
  Make(files_,
       {"zip", "-q", "-X", "-s", "64k", set.At("SPLIT.ZIP"), "BIG1.BIN", "SMALL.TXT", "MORE.BIN"});
  ASSERT_TRUE(set.Exists("SPLIT.z06"));
  ASSERT_FALSE(set.Exists("SPLIT.z07"));
  const long long big = UnzipPacked(set.At("SPLIT.ZIP"), "BIG1.BIN");
  const long long more = UnzipPacked(set.At("SPLIT.ZIP"), "MORE.BIN");
  for (const bool spanned : {false, true}) {
    SCOPED_TRACE(spanned ? "spanned" : "split");
    std::vector<TempTree> floppies(7);
    std::vector<std::string> command = {kMirnovetBinary, "--batch", "--formats", "zip", "-o", "-"};
    for (std::size_t i = 0; i < floppies.size(); ++i) {
      const std::string number = "0" + std::to_string(i + 1);
      const bool last = i + 1 == floppies.size();
      Make(set, {"cp", last ? "SPLIT.ZIP" : "SPLIT.z" + number,
                 floppies[i].At(last || spanned ? "SPLIT.ZIP" : "SPLIT.Z" + number)});
      command.push_back(floppies[i].path());
    }
    const CommandResult run = RunCommand(command, {"TZ=UTC"});
    const std::string first = spanned ? "SPLIT.ZIP" : "SPLIT.Z01";
    const std::string fifth = spanned ? "SPLIT.ZIP" : "SPLIT.Z05";
    const std::vector<std::string> expected = {Sizes("BIG1.BIN", first, 300000, big),
                                               Sizes("SMALL.TXT", fifth, 6, 6),
                                               Sizes("MORE.BIN", fifth, 100000, more)};
    EXPECT_EQ(Cut(run.output), expected) << run.output;
    if (!spanned) {
      EXPECT_EQ(run.exitStatus, 0);
      EXPECT_EQ(run.error, "mirnovet: 7 disks, 7 archives, 3 lines; everything read\n");
      // A piece's members go on on other disks: --test leaves them be.
      command.insert(command.begin() + 2, "--test");
      const CommandResult tested = RunCommand(command, {"TZ=UTC"});
      EXPECT_EQ(tested.exitStatus, 0);
      EXPECT_EQ(tested.error, run.error);
      continue;
    }
    EXPECT_EQ(run.exitStatus, 1);
    for (std::size_t i : {1, 2, 3, 5}) {
      EXPECT_NE(run.error.find(floppies[i].path() +
                               ": \\SPLIT.ZIP: not an ARC, ZIP, LZH, ARJ or ZOO archive\n"),
                std::string::npos)
          << run.error;
    }
    EXPECT_NE(run.error.find("7 disks, 7 archives, 3 lines; not read: 4 archives"),
              std::string::npos)
        << run.error;
  }
}

// The collection's rows of a set are its catalogue lines: a set lying
// together gives one object a member, whole; each piece alone on a floppy
// only the members its lines list.
TEST_F(VolumesTest, ASetsRowsAreItsLinesTogetherOrInPieces) {
  const auto objects = [](const std::vector<std::string>& disks) {
    std::vector<std::string> command = {kMirnovetBinary, "--batch", "--formats", "all",
                                        "--json",        "-o",      "-"};
    command.insert(command.end(), disks.begin(), disks.end());
    const CommandResult run = RunCommand(command, {"TZ=UTC"});
    std::vector<std::string> names;
    for (std::size_t at = run.output.find("\"name\":\""); at != std::string::npos;
         at = run.output.find("\"name\":\"", at + 1)) {
      const std::size_t start = at + 8;
      names.push_back(run.output.substr(start, run.output.find('"', start) - start));
    }
    EXPECT_EQ(run.output.find("\"line\":null"), std::string::npos) << run.output;
    return names;
  };
  EXPECT_EQ(objects({set_.path()}),
            (std::vector<std::string>{"BIG1.BIN", "SMALL.TXT", "BIG1.BIN", "SMALL.TXT"}));
  std::vector<TempTree> floppies(6);
  std::vector<std::string> disks;
  for (std::size_t i = 0; i < floppies.size(); ++i) {
    const bool last = i + 1 == floppies.size();
    const std::string name = last ? "SPLIT.ZIP" : "SPLIT.z0" + std::to_string(i + 1);
    if (!set_.Exists(name)) continue;
    Make(set_, {"cp", name, floppies[i].At(name)});
    disks.push_back(floppies[i].path());
  }
  EXPECT_EQ(objects(disks), (std::vector<std::string>{"BIG1.BIN", "SMALL.TXT"}));
}

// The set as Unix archivers name it, in lower case, lying together: one
// archive each.
TEST_F(VolumesTest, ASetInLowerCaseIsOneArchiveToo) {
  TempTree lower;
  Make(files_, {"arj", "a", "-v50K", "-y", lower.At("set.arj"), "BIG1.BIN", "SMALL.TXT"});
  Make(files_, {"zip", "-q", "-X", "-s", "64k", lower.At("split.zip"), "BIG1.BIN", "SMALL.TXT"});
  ASSERT_TRUE(lower.Exists("set.a01"));
  ASSERT_TRUE(lower.Exists("split.z01"));
  const CommandResult run =
      RunCommand({kMirnovetBinary, "--batch", "--formats", "arj,zip", "-o", "-", lower.path()});
  EXPECT_EQ(run.exitStatus, 0) << run.error;
  EXPECT_NE(run.error.find("1 disk, 2 archives, 4 lines; everything read"), std::string::npos)
      << run.error;
}

// Each member's name and the verdict its JSON line holds ("null" for none).
std::vector<std::string> Verdicts(const std::string& lines) {
  std::vector<std::string> verdicts;
  for (std::size_t at = lines.find("\"name\":\""); at != std::string::npos;
       at = lines.find("\"name\":\"", at + 1)) {
    const std::size_t name = at + 8;
    const std::size_t verdict = lines.find("\"verdict\":", name) + 10;
    verdicts.push_back(lines.substr(name, lines.find('"', name) - name) + "=" +
                       lines.substr(verdict, lines.find_first_of(",}", verdict) - verdict));
  }
  return verdicts;
}

// Changes two bytes inside TWO.TXT's stored data on the volume `path`.
void DamageTwo(const TempTree& tree, const std::string& path) {
  std::string bytes = tree.ReadFile(path);
  const std::size_t at = bytes.find("two-two-");
  ASSERT_NE(at, std::string::npos) << path;
  bytes.replace(at + 100, 2, "XX");
  tree.WriteFile(path, bytes);
}

// A set stored without packing, each volume on a floppy of its own:
// ONE.TXT lies whole on the first volume, TWO.TXT on the sixth ARJ volume
// and the fifth ZIP piece (named as its own piece, and as every disk of a
// spanned set is), between BIG1.BIN ending and MORE.BIN beginning. --test
// checks the members lying whole on a piece and passes over the others;
// with TWO.TXT damaged, its CRC error is what arj and lsar find testing the
// whole set.
TEST_F(VolumesTest, TestOnAPieceChecksTheMembersLyingWholeOnIt) {
  files_.WriteFile("ONE.TXT", "one\n");
  std::string two;
  for (int i = 0; i < 500; ++i) two += "two-";
  files_.WriteFile("TWO.TXT", two);
  files_.WriteFile("MORE.BIN", Noise(100000));
  TempTree arj, zip;
  const std::vector<std::string> names = {"ONE.TXT", "BIG1.BIN", "TWO.TXT", "MORE.BIN"};
  std::vector<std::string> command = {"arj", "a", "-v50K", "-m0", "-y", arj.At("SET.ARJ")};
  command.insert(command.end(), names.begin(), names.end());
  Make(files_, command);
  command = {"zip", "-q", "-X", "-0", "-s", "64k", zip.At("SPLIT.ZIP")};
  command.insert(command.end(), names.begin(), names.end());
  Make(files_, command);
  ASSERT_TRUE(arj.Exists("SET.A07"));
  ASSERT_TRUE(zip.Exists("SPLIT.z06"));
  for (const bool damaged : {false, true}) {
    SCOPED_TRACE(damaged ? "damaged" : "whole");
    if (damaged) {
      DamageTwo(arj, "SET.A06");
      DamageTwo(zip, "SPLIT.z05");
    }
    std::vector<TempTree> floppies(5);
    Make(arj, {"cp", "SET.ARJ", floppies[0].At("SET.ARJ")});
    Make(arj, {"cp", "SET.A06", floppies[1].At("SET.A06")});
    Make(zip, {"cp", "SPLIT.z01", floppies[2].At("SPLIT.Z01")});
    Make(zip, {"cp", "SPLIT.z05", floppies[3].At("SPLIT.Z05")});
    Make(zip, {"cp", "SPLIT.z05", floppies[4].At("SPLIT.ZIP")});
    TempTree out;
    std::vector<std::string> run = {kMirnovetBinary, "--batch", "-q", "--formats",      "all",
                                    "--test",        "--json",  "-o", out.At("M.JSONL")};
    for (const TempTree& floppy : floppies) run.push_back(floppy.path());
    const CommandResult tested = RunCommand(run, {"TZ=UTC"});
    const std::string verdict = damaged ? "\"CRC error\"" : "\"OK\"";
    EXPECT_EQ(Verdicts(out.ReadFile("M.JSONL")),
              (std::vector<std::string>{"ONE.TXT=\"OK\"", "BIG1.BIN=null", "BIG1.BIN=null",
                                        "TWO.TXT=" + verdict, "MORE.BIN=null", "ONE.TXT=\"OK\"",
                                        "BIG1.BIN=null", "TWO.TXT=" + verdict, "MORE.BIN=null",
                                        "TWO.TXT=" + verdict, "MORE.BIN=null"}));
    EXPECT_EQ(tested.exitStatus, damaged ? 1 : 0) << tested.error;
    std::string problems;
    if (damaged) {
      for (const auto& [floppy, name] :
           {std::pair{1, "SET.A06"}, {3, "SPLIT.Z05"}, {4, "SPLIT.ZIP"}})
        problems +=
            "mirnovet: " + floppies[floppy].path() + ": \\" + name + ": TWO.TXT: CRC error\n";
    }
    EXPECT_EQ(tested.error, problems);
    // What the archivers find testing the whole set.
    const CommandResult arjTest = RunCommand({"arj", "t", "-v", "-y", arj.At("SET.ARJ")});
    const std::size_t arjTwo = arjTest.output.find("Testing TWO.TXT");
    ASSERT_NE(arjTwo, std::string::npos) << arjTest.output;
    EXPECT_EQ(arjTest.output.substr(arjTwo, arjTest.output.find('\n', arjTwo) - arjTwo)
                      .find("CRC error") != std::string::npos,
              damaged)
        << arjTest.output;
    const CommandResult lsarTest = RunCommand({"lsar", "-t", zip.At("SPLIT.ZIP")});
    EXPECT_EQ(lsarTest.output.find("TWO.TXT... OK.") == std::string::npos, damaged)
        << lsarTest.output;
  }
}

TEST_F(VolumesTest, SelfExtractorsAreCataloguedUnderTheProgramsName) {
  Bytes stub(1000, 0x90);
  stub[0] = 'M';
  stub[1] = 'Z';
  stub[2] = (1000 - 512) & 0xFF;  // bytes used in the last page
  stub[3] = (1000 - 512) >> 8;
  stub[4] = 2;  // pages
  WriteBytes(files_.At("STUB"), stub);
  TempTree disk;
  Make(files_, {"arj", "a", "-y", "A.ARJ", "SMALL.TXT"});
  Make(files_, {"zip", "-q", "-X", "Z.ZIP", "SMALL.TXT"});
  Make(files_, {"sh", "-c", "echo note | zip -q -z Z.ZIP"});
  Make(files_, {"sh", "-c", "cat STUB A.ARJ > \"$0\"/ARJSFX.EXE", disk.path()});
  Make(files_, {"sh", "-c", "cat STUB Z.ZIP > \"$0\"/ZIPSFX.EXE && zip -q -A \"$0\"/ZIPSFX.EXE",
                disk.path()});
  Make(files_, {"sh", "-c", "cp STUB \"$0\"/PLAIN.EXE && cp STUB \"$0\"/PLAIN.COM", disk.path()});
  const CommandResult run = Batch({disk.path()});
  EXPECT_EQ(run.exitStatus, 0) << run.error;
  EXPECT_EQ(run.error, "");
  const std::vector<std::string> expected = {Sizes("SMALL.TXT", "ARJSFX.EXE", 6, 6),
                                             Sizes("SMALL.TXT", "ZIPSFX.EXE", 6, 6)};
  EXPECT_EQ(Cut(run.output), expected) << run.output;
  // The programs that are only programs are no archives of the summary.
  const CommandResult counted =
      RunCommand({kMirnovetBinary, "--batch", "--formats", "all", "-o", "-", disk.path()});
  EXPECT_NE(counted.error.find("1 disk, 2 archives, 2 lines; everything read"), std::string::npos)
      << counted.error;
  // Without --formats no program is looked at.
  const CommandResult plain = Batch({disk.path()}, false);
  EXPECT_EQ(plain.exitStatus, 0) << plain.error;
  EXPECT_EQ(plain.output, "");
}

}  // namespace
}  // namespace mirnovet::testing
