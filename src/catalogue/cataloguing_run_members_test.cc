// A run of the full-screen program with --test and --nested over archives
// made at test time: nested members catalogued with their chains after
// their archive's own lines, and a damaged member named in the window and
// counted among the archives not read.
#include <gtest/gtest.h>

#include "catalogue/cataloguing_run.h"
#include "support/grid_text.h"
#include "support/run_command.h"
#include "support/temp_tree.h"
#include "support/test_app.h"

namespace mirnovet {
namespace {

using testing::RunCommand;
using testing::TempTree;

class CatalogMembersTest : public ::testing::Test {
 protected:
  CatalogMembersTest() {
    c.MakeDirectory("CAT");
    c.MakeDirectory("TMP");
    t.drives.Map('A', a.path());
    t.drives.SetLabel('A', "NEST 1");
    t.drives.Map('C', c.path());
    t.app.settings = {"A:", "C:\\CAT", "C:\\TMP", "CATALOG.TXT"};
    t.app.formats = ArchiveFormats::All();
    t.interpreter.SetArchiveFormats(t.app.formats);
    t.screen.ClearScreen();
  }

  void Shell(const std::string& line) {
    const auto made = RunCommand({"sh", "-c", "cd \"$0\" && " + line, work.path()}, {"TZ=UTC"});
    ASSERT_EQ(made.exitStatus, 0) << made.error;
  }

  // OUTER.ZIP holds INNER.ARC; BAD.ARC has a byte changed in its first
  // member's packed data (ARC's header is 29 bytes).
  void FillDisk() {
    Shell(
        "seq 1 300 > ONE.TXT && seq 7 500 > TWO.TXT && arc a INNER.ARC ONE.TXT TWO.TXT "
        ">/dev/null && zip -q -X " +
        a.At("OUTER.ZIP") + " INNER.ARC && cp INNER.ARC " + a.At("BAD.ARC") +
        " && printf Z | dd of=" + a.At("BAD.ARC") + " bs=1 seek=100 conv=notrunc 2>/dev/null");
  }

  std::string Window() const {
    std::string text;
    for (int row = 7; row <= 23; ++row) {
      text += RowText(t.terminal.screensAtKeys().back(), row, 56, 78) + "|";
    }
    return text;
  }

  std::string Catalogue() const { return c.ReadFile("CAT/CATALOG.TXT"); }
  TempTree a, c, work;
  BasicTestApp<RecordingTerminal, RecordingInterpreter> t;
};

TEST_F(CatalogMembersTest, NestedMembersFollowTheirArchiveWithTheirChain) {
  FillDisk();
  t.app.memberChecks = {MemberTesting::kOff, 2};
  t.terminal.Type("Q");
  CatalogArchives(t.app);
  const std::string catalogue = Catalogue();
  const std::size_t inner = catalogue.find("INNER.ARC   , OUTER.ZIP, NEST 1,");
  const std::size_t one = catalogue.find("ONE.TXT     , OUTER.ZIP>INNER.ARC, NEST 1,");
  const std::size_t two = catalogue.find("TWO.TXT     , OUTER.ZIP>INNER.ARC, NEST 1,");
  ASSERT_NE(inner, std::string::npos) << catalogue;
  ASSERT_NE(one, std::string::npos) << catalogue;
  ASSERT_NE(two, std::string::npos) << catalogue;
  EXPECT_LT(inner, one);
  EXPECT_LT(one, two);
  // Without --test the damaged member is catalogued as its listing gives it.
  EXPECT_EQ(Window().find("Not read"), std::string::npos) << Window();
}

TEST_F(CatalogMembersTest, ADamagedMemberIsNamedAndItsArchiveNotRead) {
  FillDisk();
  t.terminal.Type("Q");
  CatalogArchives(t.app);
  const std::string plain = Catalogue();
  ASSERT_EQ(::remove(c.At("CAT/CATALOG.TXT").c_str()), 0);

  t.app.memberChecks = {MemberTesting::kTest, 0};
  t.terminal.Type("Q");
  CatalogArchives(t.app);
  // The lines are the same bytes; the window says what failed.
  EXPECT_EQ(Catalogue(), plain);
  const std::string window = Window();
  EXPECT_NE(window.find("ONE.TXT: "), std::string::npos) << window;
  EXPECT_NE(window.find("Not read: 1 of 2"), std::string::npos) << window;
}

}  // namespace
}  // namespace mirnovet
