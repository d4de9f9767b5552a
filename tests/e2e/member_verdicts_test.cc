// The real binary in batch mode with --test and --db (or --json) over a
// directory of archives made at test time, one member of them damaged:
// every member's row holds the test's verdict, the damaged one the reason
// its problem line gives.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "catalogue/cataloguing_run.h"
#include "collection/archive_ledger.h"
#include "platform/drives/disk_changer.h"
#include "support/e2e_program.h"
#include "support/run_command.h"
#include "support/temp_tree.h"
#include "support/test_app.h"

namespace mirnovet::testing {
namespace {

void Shell(const TempTree& tree, const std::string& line) {
  ASSERT_EQ(RunCommand({"sh", "-c", "cd \"$0\" && " + line, tree.path()}).exitStatus, 0) << line;
}

// Each row of `sql`'s answer, its columns joined by "|" (NULL as "NULL").
std::vector<std::string> Query(const std::string& database, const std::string& sql) {
  std::vector<std::string> rows;
  sqlite3* connection = nullptr;
  if (sqlite3_open_v2(database.c_str(), &connection, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    sqlite3_close(connection);
    ADD_FAILURE() << "cannot open " << database;
    return rows;
  }
  sqlite3_stmt* statement = nullptr;
  EXPECT_EQ(sqlite3_prepare_v2(connection, sql.c_str(), -1, &statement, nullptr), SQLITE_OK);
  while (statement != nullptr && sqlite3_step(statement) == SQLITE_ROW) {
    std::string row;
    for (int column = 0; column < sqlite3_column_count(statement); ++column) {
      if (column > 0) row += "|";
      const unsigned char* text = sqlite3_column_text(statement, column);
      row += text == nullptr ? "NULL" : reinterpret_cast<const char*>(text);
    }
    rows.push_back(row);
  }
  sqlite3_finalize(statement);
  sqlite3_close(connection);
  return rows;
}

// The disk: OK.ARC and T.ZIP of the same two files, a byte of T.ZIP's
// first member changed.
class MemberVerdictsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Shell(work_, "seq 1 400 > ONE.TXT && seq 5 900 > TWO.TXT && arc a " + disk_.At("OK.ARC") +
                     " ONE.TXT TWO.TXT >/dev/null && zip -q -X " + disk_.At("T.ZIP") +
                     " ONE.TXT TWO.TXT");
    // ONE.TXT's deflated data begins after its local header of 30 bytes
    // and its name.
    Shell(disk_, "printf XXXX | dd of=T.ZIP bs=1 seek=137 conv=notrunc 2>/dev/null");
    ASSERT_NE(RunCommand({"unzip", "-tq", disk_.At("T.ZIP")}).exitStatus, 0);
  }
  CommandResult Batch(std::vector<std::string> arguments) {
    std::vector<std::string> argv = {kMirnovetBinary, "--batch", "-q", "--formats", "all"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    argv.push_back(disk_.path());
    return RunCommand(argv, {"TZ=UTC"});
  }
  // The reason the problem line gives for T.ZIP's ONE.TXT.
  static std::string Reason(const std::string& error) {
    const std::string place = "\\T.ZIP: ONE.TXT: ";
    const std::size_t at = error.find(place);
    if (at == std::string::npos) return "";
    const std::size_t start = at + place.size();
    return error.substr(start, error.find('\n', start) - start);
  }
  TempTree work_;
  TempTree disk_;
};

TEST_F(MemberVerdictsTest, EveryMembersRowHoldsItsVerdict) {
  const std::string database = work_.At("C.DB");
  const CommandResult run = Batch({"--test", "--db", database, "-o", work_.At("CAT.TXT")});
  EXPECT_EQ(run.exitStatus, 1) << run.error;
  const std::string reason = Reason(run.error);
  ASSERT_FALSE(reason.empty()) << run.error;
  EXPECT_EQ(Query(database,
                  "SELECT a.dos_path, m.short_name, m.verdict FROM members m"
                  " JOIN archives a ON a.id = m.archive ORDER BY m.id"),
            (std::vector<std::string>{"\\OK.ARC|ONE.TXT|OK", "\\OK.ARC|TWO.TXT|OK",
                                      "\\T.ZIP|ONE.TXT|" + reason, "\\T.ZIP|TWO.TXT|OK"}));
  // The disk is to be read again, the member's problem among its own.
  const std::vector<std::string> disks = Query(database, "SELECT whole, problems FROM disks");
  ASSERT_EQ(disks.size(), 1u);
  EXPECT_EQ(disks[0].rfind("0|", 0), 0u) << disks[0];
  EXPECT_NE(disks[0].find("T.ZIP: ONE.TXT: " + reason), std::string::npos) << disks[0];
}

TEST_F(MemberVerdictsTest, UntestedMembersHaveNoVerdict) {
  const std::string database = work_.At("C.DB");
  const CommandResult run = Batch({"--db", database, "-o", work_.At("CAT.TXT")});
  EXPECT_EQ(run.exitStatus, 0) << run.error;
  EXPECT_EQ(Query(database, "SELECT count(*), count(verdict) FROM members"),
            (std::vector<std::string>{"4|0"}));
}

TEST_F(MemberVerdictsTest, JsonLinesCarryTheVerdicts) {
  const std::string json = work_.At("M.JSONL");
  const CommandResult run = Batch({"--test", "--json", "-o", json});
  EXPECT_EQ(run.exitStatus, 1) << run.error;
  const std::string reason = Reason(run.error);
  ASSERT_FALSE(reason.empty()) << run.error;
  const std::string lines = work_.ReadFile("M.JSONL");
  std::vector<std::string> verdicts;
  for (std::size_t at = lines.find("\"verdict\":"); at != std::string::npos;
       at = lines.find("\"verdict\":", at + 1)) {
    const std::size_t start = at + 10;
    verdicts.push_back(lines.substr(start, lines.find_first_of(",}", start) - start));
  }
  EXPECT_EQ(verdicts,
            (std::vector<std::string>{"\"OK\"", "\"OK\"", "\"" + reason + "\"", "\"OK\""}))
      << lines;
}

// Go from the screen with --test and --db records the same verdicts.
TEST_F(MemberVerdictsTest, TheScreensRunRecordsTheVerdictsToo) {
  const std::string database = work_.At("C.DB");
  TempTree catalogue;
  {
    CollectionFailure failure;
    std::unique_ptr<Collection> collection =
        Collection::Open(database, Access::kReadWrite, failure);
    ASSERT_NE(collection, nullptr);
    ArchiveLedger ledger(*collection);
    BasicTestApp<HeadlessTerminal> t;
    t.drives.Map('C', catalogue.path());
    DiskChanger changer('A', {disk_.path()});
    changer.InsertNext(t.drives);
    t.app.changer = &changer;
    t.app.ledger = &ledger;
    t.interpreter.SetArchiveFormats(ArchiveFormats::All());
    t.app.formats = ArchiveFormats::All();
    t.app.memberChecks = {MemberTesting::kTest, 0};
    t.app.settings = {"A:", "C:", "C:", "CATALOG.TXT"};
    t.terminal.TypeKeys({"C", "Q"});
    CatalogArchives(t.app);
  }
  // The reason a batch run names the damaged member by.
  const std::string reason = Reason(Batch({"--test", "-o", "-"}).error);
  ASSERT_FALSE(reason.empty());
  EXPECT_EQ(Query(database,
                  "SELECT a.dos_path, m.short_name, m.verdict FROM members m"
                  " JOIN archives a ON a.id = m.archive ORDER BY m.id"),
            (std::vector<std::string>{"\\OK.ARC|ONE.TXT|OK", "\\OK.ARC|TWO.TXT|OK",
                                      "\\T.ZIP|ONE.TXT|" + reason, "\\T.ZIP|TWO.TXT|OK"}));
  const std::vector<std::string> disks = Query(database, "SELECT whole FROM disks");
  EXPECT_EQ(disks, (std::vector<std::string>{"0"}));
}

// In place of the disk above: SET.ZIP holds FIRST.ARC, DISKS.ZIP a floppy
// image whose SUB directory holds INNER.ARC; each ARC holds ONE.TXT.
class NestedRowsTest : public MemberVerdictsTest {
 protected:
  void SetUp() override {
    Shell(work_,
          "seq 1 400 > ONE.TXT && arc a FIRST.ARC ONE.TXT >/dev/null && cp FIRST.ARC INNER.ARC "
          "&& zip -q -X " +
              disk_.At("SET.ZIP") +
              " FIRST.ARC && mkfs.fat -C -F 12 FLOPPY.IMG 1440 >/dev/null && mmd -i FLOPPY.IMG "
              "::/SUB && mcopy -i FLOPPY.IMG INNER.ARC ::/SUB && zip -q -X " +
              disk_.At("DISKS.ZIP") + " FLOPPY.IMG");
  }
};

// Untested, the members decoded whole to be opened have their verdicts,
// and each nested member's row names the member it lies in as its parent.
TEST_F(NestedRowsTest, NestedMembersNameTheirParentOpenedOnesHaveVerdicts) {
  const std::string database = work_.At("C.DB");
  const CommandResult run =
      Batch({"--nested", "2", "-r", "--db", database, "-o", work_.At("CAT.TXT")});
  EXPECT_EQ(run.exitStatus, 0) << run.error;
  EXPECT_EQ(Query(database,
                  "SELECT a.dos_path, m.short_name, m.verdict, p.short_name FROM members m"
                  " JOIN archives a ON a.id = m.archive LEFT JOIN members p ON p.id = m.parent"
                  " ORDER BY a.dos_path, m.id"),
            (std::vector<std::string>{
                "\\DISKS.ZIP|FLOPPY.IMG|OK|NULL", "\\DISKS.ZIP|ONE.TXT|NULL|FLOPPY.IMG",
                "\\SET.ZIP|FIRST.ARC|OK|NULL", "\\SET.ZIP|ONE.TXT|NULL|FIRST.ARC"}));
}

// The screen's run, which walks the archive path alone, records the same:
// the floppy's SUB is not looked into.
TEST_F(NestedRowsTest, TheScreensRunRecordsParentsToo) {
  const std::string database = work_.At("C.DB");
  TempTree catalogue;
  {
    CollectionFailure failure;
    std::unique_ptr<Collection> collection =
        Collection::Open(database, Access::kReadWrite, failure);
    ASSERT_NE(collection, nullptr);
    ArchiveLedger ledger(*collection);
    BasicTestApp<HeadlessTerminal> t;
    t.drives.Map('C', catalogue.path());
    DiskChanger changer('A', {disk_.path()});
    changer.InsertNext(t.drives);
    t.app.changer = &changer;
    t.app.ledger = &ledger;
    t.interpreter.SetArchiveFormats(ArchiveFormats::All());
    t.app.formats = ArchiveFormats::All();
    t.app.memberChecks = {MemberTesting::kOff, 2};
    t.app.settings = {"A:", "C:", "C:", "CATALOG.TXT"};
    t.terminal.TypeKeys({"C", "Q"});
    CatalogArchives(t.app);
  }
  EXPECT_EQ(
      Query(database,
            "SELECT a.dos_path, m.short_name, m.verdict, p.short_name FROM members m"
            " JOIN archives a ON a.id = m.archive LEFT JOIN members p ON p.id = m.parent"
            " ORDER BY a.dos_path, m.id"),
      (std::vector<std::string>{"\\DISKS.ZIP|FLOPPY.IMG|OK|NULL", "\\SET.ZIP|FIRST.ARC|OK|NULL",
                                "\\SET.ZIP|ONE.TXT|NULL|FIRST.ARC"}));
}

TEST_F(NestedRowsTest, JsonLinesNameTheParentsOrdinal) {
  const CommandResult run = Batch({"--nested", "2", "-r", "--json", "-o", work_.At("M.JSONL")});
  EXPECT_EQ(run.exitStatus, 0) << run.error;
  const std::string lines = work_.ReadFile("M.JSONL");
  std::vector<std::string> members;
  for (std::size_t start = 0, end; start < lines.size(); start = end + 1) {
    end = lines.find('\n', start);
    const std::string object = lines.substr(start, end - start);
    auto field = [&](const std::string& key) {
      const std::size_t at = object.find("\"" + key + "\":") + key.size() + 3;
      return object.substr(at, object.find_first_of(",}", at) - at);
    };
    members.push_back(field("short_name") + " " + field("ordinal") + "<" + field("parent") + " " +
                      field("verdict"));
  }
  std::sort(members.begin(), members.end());
  EXPECT_EQ(members,
            (std::vector<std::string>{"\"FIRST.ARC\" 0<null \"OK\"", "\"FLOPPY.IMG\" 0<null \"OK\"",
                                      "\"ONE.TXT\" 1<0 null", "\"ONE.TXT\" 1<0 null"}))
      << lines;
  // Read back, each parent is its member's row again.
  const std::string database = work_.At("I.DB");
  ASSERT_EQ(
      RunCommand({kMirnovetBinary, "--db", database, "--import", work_.At("M.JSONL")}).exitStatus,
      0);
  EXPECT_EQ(Query(database,
                  "SELECT m.short_name, p.short_name FROM members m JOIN members p"
                  " ON p.id = m.parent ORDER BY p.short_name"),
            (std::vector<std::string>{"ONE.TXT|FIRST.ARC", "ONE.TXT|FLOPPY.IMG"}));
}

}  // namespace
}  // namespace mirnovet::testing
