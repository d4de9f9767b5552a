// The real binary in batch mode given its disks by --disks-from: every list
// named is read, in order, and lists that hold no disk at all are a usage
// error, as no DISK is.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "support/arc_corpus.h"
#include "support/e2e_program.h"
#include "support/run_command.h"
#include "support/temp_tree.h"

namespace mirnovet::testing {
namespace {

// Every test starts with a fresh tree of three directories, each serving as a disk that holds one
// small archive. The tests write list files into the same tree, run the binary through Batch, and
// compare its exit status, error text and output with a run given the disks directly or with a
// fixed message.
class BatchDiskListsTest : public ::testing::Test {
 protected:
  BatchDiskListsTest() {
    const std::pair<std::string, std::string> disks[] = {
        {"one", "ONE.TXT"}, {"two", "TWO.TXT"}, {"three", "THREE.TXT"}};
    for (const auto& [disk, member] : disks) {
      tree_.MakeDirectory(disk);
      // The archive has the same name on every disk, so the member's name is what shows which disk
      // a catalogue line came from.
      MakeArcArchive(tree_.At(disk + "/FILES.ARC"),
                     {{member, "the disk " + disk, "1990-06-01 12:00:00"}});
    }
  }

  static CommandResult Batch(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), {kMirnovetBinary, "--batch"});
    return RunCommand(arguments);
  }

  TempTree tree_;
};

TEST_F(BatchDiskListsTest, EveryListGivenIsReadInItsTurn) {
  tree_.WriteFile("first.txt", tree_.At("one") + "\n");
  tree_.WriteFile("second.txt", tree_.At("two") + "\n" + tree_.At("three") + "\n");
  // The reference run: the same three disks as plain arguments, in the order in which the two
  // lists give them.
  const CommandResult separate =
      Batch({"-q", "-o", "-", tree_.At("one"), tree_.At("two"), tree_.At("three")});
  ASSERT_EQ(separate.exitStatus, 0) << separate.error;
  // Shows that the reference reaches the last disk, so the comparison below cannot pass on two
  // empty or shortened outputs.
  ASSERT_NE(separate.output.find("THREE.TXT"), std::string::npos);
  // One list is given as a separate word and the other after "=", so both spellings are covered.
  const CommandResult listed = Batch({"-q", "-o", "-", "--disks-from", tree_.At("first.txt"),
                                      "--disks-from=" + tree_.At("second.txt")});
  EXPECT_EQ(listed.exitStatus, 0) << listed.error;
  EXPECT_EQ(listed.error, "");
  EXPECT_EQ(listed.output, separate.output);
}

TEST_F(BatchDiskListsTest, ListsThatNameNoDiskAreRefusedAndNothingIsWritten) {
  tree_.WriteFile("empty.txt", "");
  // Only line ends, LF and CRLF: such a list counts as empty too.
  tree_.WriteFile("blank.txt", "\n\r\n\n");
  struct Case {
    std::vector<std::string> lists;
    std::string error;
  };
  const Case cases[] = {
      {{tree_.At("empty.txt")},
       "mirnovet: no disk named: the disk list " + tree_.At("empty.txt") + " is empty\n"},
      {{tree_.At("empty.txt"), tree_.At("blank.txt")},
       "mirnovet: no disk named: the disk lists " + tree_.At("empty.txt") + " and " +
           tree_.At("blank.txt") + " are empty\n"},
      {{"-"}, "mirnovet: no disk named: the disk list - is empty\n"},  // /dev/null
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    // The catalogue goes to a named file, so that its absence can be checked after the refusal.
    std::vector<std::string> arguments = {"-o", tree_.At("CAT.TXT")};
    for (const std::string& list : c.lists)
      arguments.insert(arguments.end(), {"--disks-from", list});
    const CommandResult result = Batch(arguments);
    EXPECT_EQ(result.exitStatus, 2);
    EXPECT_EQ(result.error, c.error);
    EXPECT_FALSE(tree_.Exists("CAT.TXT"));
  }
  // An empty list beside a disk is no fault: the disk is catalogued.
  const CommandResult beside =
      Batch({"-q", "-o", "-", "--disks-from", tree_.At("empty.txt"), tree_.At("one")});
  EXPECT_EQ(beside.exitStatus, 0) << beside.error;
  EXPECT_NE(beside.output.find("ONE.TXT"), std::string::npos);
}

}  // namespace
}  // namespace mirnovet::testing
