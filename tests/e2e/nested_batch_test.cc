// The real binary in batch mode with --nested and --test over a directory
// of archives made at test time: members at every level catalogued with
// their chains, the default run's bytes untouched, and a nested bomb
// stopped at its limit with a named problem.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/e2e_program.h"
#include "support/run_command.h"
#include "support/temp_tree.h"

namespace mirnovet::testing {
namespace {

CommandResult Batch(const std::vector<std::string>& arguments) {
  std::vector<std::string> argv = {kMirnovetBinary, "--batch", "-o", "-", "--formats", "all"};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return RunCommand(argv, {"TZ=UTC"});
}

void Shell(const TempTree& tree, const std::string& line) {
  ASSERT_EQ(RunCommand({"sh", "-c", "cd \"$0\" && " + line, tree.path()}).exitStatus, 0) << line;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = text.find("\r\n", start);
    lines.push_back(text.substr(start, end - start));
    start = end == std::string::npos ? text.size() : end + 2;
  }
  return lines;
}

// The disk: SET.ZIP holds two ARCs, DISKS.ZIP a floppy image with an ARC
// and a ZIP on it; the work files are made beside them.
class NestedBatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Shell(work_,
          "seq 1 400 > ONE.TXT && seq 5 900 > TWO.TXT && arc a FIRST.ARC ONE.TXT "
          ">/dev/null && arc a SECOND.ARC ONE.TXT TWO.TXT >/dev/null && zip -q -X " +
              disk_.At("SET.ZIP") + " FIRST.ARC SECOND.ARC");
    Shell(work_,
          "zip -q -X INNER.ZIP TWO.TXT && mkfs.fat -C -F 12 -n FLOPPY FLOPPY.IMG 1440 "
          ">/dev/null && mcopy -i FLOPPY.IMG FIRST.ARC INNER.ZIP ::/ && zip -q -X " +
              disk_.At("DISKS.ZIP") + " FLOPPY.IMG");
  }
  TempTree work_;
  TempTree disk_;
};

TEST_F(NestedBatchTest, MembersAtEveryLevelNameTheirChain) {
  const CommandResult plain = Batch({disk_.path()});
  const CommandResult nested = Batch({"--nested", "3", "--test", disk_.path()});
  ASSERT_EQ(plain.exitStatus, 0) << plain.error;
  ASSERT_EQ(nested.exitStatus, 0) << nested.error;
  std::vector<std::string> chained;
  std::string topLevel;
  for (const std::string& line : Lines(nested.output)) {
    if (line.find('>') == std::string::npos) {
      topLevel += line + "\r\n";
    } else {
      chained.push_back(line.substr(0, line.find(", ", 14)));
    }
  }
  // The top-level lines are the default run's, byte for byte.
  EXPECT_EQ(topLevel, plain.output);
  EXPECT_EQ(chained,
            (std::vector<std::string>{
                "ONE.TXT     , DISKS.ZIP>FLOPPY.IMG>FIRST.ARC",
                "TWO.TXT     , DISKS.ZIP>FLOPPY.IMG>INNER.ZIP", "ONE.TXT     , SET.ZIP>FIRST.ARC",
                "ONE.TXT     , SET.ZIP>SECOND.ARC", "TWO.TXT     , SET.ZIP>SECOND.ARC"}));
}

TEST_F(NestedBatchTest, DamagedNestedMemberIsAProblem) {
  // A byte changed in the middle of the stored SECOND.ARC, which zip stores
  // as it is when it does not pack: the ARC's member data is hit.
  Shell(disk_, "zip -q -0 -X SET.ZIP -d FIRST.ARC >/dev/null && rm DISKS.ZIP");
  const CommandResult before = Batch({"--test", "--nested", "1", disk_.path()});
  ASSERT_EQ(before.exitStatus, 0) << before.error;
  Shell(work_,
        "printf 'XXXXXXXX' | dd of=SECOND.ARC bs=1 seek=200 conv=notrunc 2>/dev/null && "
        "zip -q -0 -X " +
            disk_.At("SET.ZIP") + " SECOND.ARC");
  const CommandResult after = Batch({"--test", "--nested", "1", disk_.path()});
  EXPECT_EQ(after.exitStatus, 1);
  EXPECT_NE(after.error.find("\\SET.ZIP: SECOND.ARC>"), std::string::npos) << after.error;
  EXPECT_NE(after.error.find("not read: 1 member"), std::string::npos) << after.error;
}

// Without --test, a nested archive whose own stream is damaged (a byte of
// the stored SECOND.ARC changed inside the ZIP) is named as it is opened.
TEST_F(NestedBatchTest, ANestedArchiveThatFailsToDecodeIsAProblemUntested) {
  Shell(disk_, "rm SET.ZIP DISKS.ZIP");
  // With -X and -0 SECOND.ARC's bytes follow its local header of 30 bytes
  // and its name as they are.
  Shell(work_, "zip -q -0 -X " + disk_.At("SET.ZIP") + " SECOND.ARC");
  Shell(disk_, "printf XXXX | dd of=SET.ZIP bs=1 seek=240 conv=notrunc 2>/dev/null");
  const CommandResult plain = Batch({disk_.path()});
  EXPECT_EQ(plain.exitStatus, 0) << plain.error;
  const CommandResult nested = Batch({"--nested", "1", disk_.path()});
  EXPECT_EQ(nested.exitStatus, 1);
  EXPECT_NE(nested.error.find("\\SET.ZIP: SECOND.ARC: CRC error"), std::string::npos)
      << nested.error;
  EXPECT_NE(nested.error.find("not read: 1 member"), std::string::npos) << nested.error;
  EXPECT_EQ(nested.output, plain.output);
}

// A gzipped floppy in a ZIP, its ARC in a subdirectory: opened through
// the gzip file as the image itself, and its SUB walked with -r alone, the
// ARC named in the chain by its path on the image.
TEST_F(NestedBatchTest, AGzippedImagesDirectoriesAreWalkedWithR) {
  Shell(disk_, "rm SET.ZIP DISKS.ZIP");
  Shell(work_,
        "mkfs.fat -C -F 12 SUBS.IMG 1440 >/dev/null && mmd -i SUBS.IMG ::/SUB && mcopy -i "
        "SUBS.IMG FIRST.ARC ::/SUB && gzip SUBS.IMG && zip -q -X " +
            disk_.At("GZ.ZIP") + " SUBS.IMG.gz");
  const CommandResult plain = Batch({"-r", disk_.path()});
  const CommandResult root = Batch({"--nested", "2", disk_.path()});
  const CommandResult tree = Batch({"--nested", "2", "-r", disk_.path()});
  ASSERT_EQ(tree.exitStatus, 0) << tree.error;
  EXPECT_EQ(root.output, plain.output);
  const std::vector<std::string> lines = Lines(tree.output);
  ASSERT_EQ(lines.size(), 2u) << tree.output;
  EXPECT_EQ(lines[0] + "\r\n", plain.output);
  EXPECT_EQ(lines[1].substr(0, lines[1].find(", ", 14)),
            "ONE.TXT     , GZ.ZIP>SUBS.IMG>SUB\\FIRST.ARC");
}

// A ZIP of 16 ZIPs, five levels deep, over a megabyte of zeros.
TEST(NestedBombBatchTest, StopsAtItsLimitWithANamedProblem) {
  TempTree work;
  TempTree disk;
  Shell(work, "head -c 1048576 /dev/zero > Z.DAT && zip -q -9 L0.ZIP Z.DAT");
  for (int level = 1; level <= 5; ++level) {
    Shell(work, "mkdir d && for i in 0 1 2 3 4 5 6 7 8 9 A B C D E F; do cp L" +
                    std::to_string(level - 1) + ".ZIP d/$i.ZIP; done && cd d && zip -q ../L" +
                    std::to_string(level) + ".ZIP *.ZIP && cd .. && rm -r d");
  }
  Shell(work, "cp L5.ZIP " + disk.At("BOMB.ZIP"));
  const CommandResult result = Batch({"--nested", "5", disk.path()});
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_NE(result.error.find("\\BOMB.ZIP: 0.ZIP>0.ZIP>"), std::string::npos) << result.error;
  EXPECT_NE(result.error.find("not opened further"), std::string::npos) << result.error;
  EXPECT_NE(result.output.find("BOMB.ZIP>0.ZIP>0.ZIP>0.ZIP"), std::string::npos);
}

}  // namespace
}  // namespace mirnovet::testing
