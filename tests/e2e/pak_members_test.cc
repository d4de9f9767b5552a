// The real binary in batch mode over a disk holding a PAK archive whose
// members are crushed (10) and distilled (11), one of them an ARC archive
// made by Debian's arc: listed, tested (--formats pak) and opened (with arc
// chosen too) through the whole program. No Debian tool writes those methods: the test's own
// packers do, and lsar checks each archive before it is trusted.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/arc_bytes.h"
#include "support/e2e_program.h"
#include "support/pak_packers.h"
#include "support/run_command.h"
#include "support/temp_tree.h"

namespace mirnovet::testing {
namespace {

Bytes Text(std::size_t lines) {
  std::string text;
  for (std::size_t i = 0; i < lines; ++i) {
    text += "line " + std::to_string(i) + " of " + std::to_string(i * 7919 % 1000) + "\n";
  }
  return Bytes(text.begin(), text.end());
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

// PACKS.PAK: LEAD.TXT stored (lsar takes no archive whose first member is
// larger packed than stored), CRUSHED.TXT crushed, DISTILL.TXT distilled
// and INNER.ARC, of A.TXT and B.TXT, crushed.
class PakMembersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(RunCommand({"sh", "-c",
                          "cd \"$0\" && seq 1 300 > A.TXT && seq 5 700 > B.TXT && arc a INNER.ARC "
                          "A.TXT B.TXT >/dev/null",
                          work_.path()},
                         {"TZ=UTC"})
                  .exitStatus,
              0);
    const std::string inner = work_.ReadFile("INNER.ARC");
    const Bytes arc(inner.begin(), inner.end());
    const Bytes lead = {'l', 'e', 'a', 'd'};
    const Bytes text = Text(2000);
    Append(Member(2, "LEAD.TXT", lead, lead));
    Append(Member(10, "CRUSHED.TXT", text, PakCrush(text)));
    distilledAt_ = packs_.size();
    Append(Member(11, "DISTILL.TXT", text, PakDistill(text)));
    Append(Member(10, "INNER.ARC", arc, PakCrush(arc)));
    mirnovet::testing::Append(packs_, EndMarker());
  }

  // A member of one archive, without the archive's end mark.
  static Bytes Member(std::uint8_t method, const std::string& name, const Bytes& original,
                      const Bytes& packed) {
    Bytes member = PakArchive(method, name, original, packed);
    member.resize(member.size() - EndMarker().size());
    return member;
  }
  void Append(const Bytes& member) { mirnovet::testing::Append(packs_, member); }

  void Write() const { WriteBytes(disk_.At("PACKS.PAK"), packs_); }

  CommandResult Batch(const std::string& formats, std::vector<std::string> options) const {
    std::vector<std::string> argv = {kMirnovetBinary, "--batch", "-q", "--formats", formats};
    argv.insert(argv.end(), options.begin(), options.end());
    argv.push_back(disk_.path());
    return RunCommand(argv, {"TZ=UTC"});
  }

  TempTree work_, disk_;
  Bytes packs_;
  std::size_t distilledAt_ = 0;
};

TEST_F(PakMembersTest, CrushedAndDistilledMembersAreTestedAndOpened) {
  Write();
  ASSERT_EQ(RunCommand({"lsar", "-t", disk_.At("PACKS.PAK")}).exitStatus, 0);
  const CommandResult run =
      Batch("arc,pak", {"--test", "--nested", "1", "--json", "-o", work_.At("M.JSONL")});
  EXPECT_EQ(run.exitStatus, 0) << run.error;
  EXPECT_EQ(run.error, "");
  EXPECT_EQ(Verdicts(work_.ReadFile("M.JSONL")),
            (std::vector<std::string>{"LEAD.TXT=\"OK\"", "CRUSHED.TXT=\"OK\"", "DISTILL.TXT=\"OK\"",
                                      "INNER.ARC=\"OK\"", "A.TXT=\"OK\"", "B.TXT=\"OK\""}));
  // The catalogue names the chain to the ARC inside.
  const CommandResult listed = Batch("arc,pak", {"--nested", "1", "-o", "-"});
  EXPECT_EQ(listed.exitStatus, 0) << listed.error;
  EXPECT_NE(listed.output.find("A.TXT       , PACKS.PAK>INNER.ARC, "), std::string::npos)
      << listed.output;
  EXPECT_NE(listed.output.find("B.TXT       , PACKS.PAK>INNER.ARC, "), std::string::npos)
      << listed.output;
}

// A bit changed inside DISTILL.TXT's packed data: lsar and the test both
// find it damaged, and the other members stay OK.
TEST_F(PakMembersTest, ADamagedDistilledMemberIsAProblem) {
  packs_[distilledAt_ + 29 + 200] ^= 0x10;  // past its 29-byte header
  Write();
  ASSERT_NE(RunCommand({"lsar", "-t", disk_.At("PACKS.PAK")}).output.find("1 failed"),
            std::string::npos);
  const CommandResult run = Batch("pak", {"--test", "--json", "-o", work_.At("M.JSONL")});
  EXPECT_EQ(run.exitStatus, 1) << run.error;
  const std::string place = "\\PACKS.PAK: DISTILL.TXT: ";
  const std::size_t at = run.error.find(place);
  ASSERT_NE(at, std::string::npos) << run.error;
  const std::string reason =
      run.error.substr(at + place.size(), run.error.find('\n', at) - at - place.size());
  EXPECT_EQ(Verdicts(work_.ReadFile("M.JSONL")),
            (std::vector<std::string>{"LEAD.TXT=\"OK\"", "CRUSHED.TXT=\"OK\"",
                                      "DISTILL.TXT=\"" + reason + "\"", "INNER.ARC=\"OK\""}));
}

}  // namespace
}  // namespace mirnovet::testing
