/*
 * Checks that the way catalogue lines are stored does not change what the user gets back. Members
 * and lines go in through the ledger, or through plain SQL for an older schema, and come out
 * through the export, the search and direct queries. The direct queries matter because the export
 * gives the same bytes for a rebuilt line as for one kept whole.
 */
#include "collection/catalogue_text.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>
#include <vector>

#include "collection/archive_ledger.h"
#include "collection/collection_questions.h"
#include "collection/collection_schema.h"
#include "collection/question_output.h"
#include "support/sample_collection.h"
#include "support/temp_tree.h"

namespace mirnovet {
namespace {

using testing::OpenForWriting;
using testing::TempTree;

// Date word first, then time. 0x104F holds 8 years after 1980, month 2, day 15; 0x4B26 holds 9
// hours, 25 minutes and 6 two-second units, so 12 seconds.
constexpr DosStamp kStamp{0x104F, 0x4B26};  // 1988-02-15 09:25:12

MemberRecord Member(std::string name, std::uint64_t size, std::uint64_t packed,
                    DosStamp stamp = kStamp) {
  MemberRecord member;
  member.storedName = member.shortName = std::move(name);
  member.originalSize = size;
  member.packedSize = packed;
  member.stamp = stamp;
  return member;
}

std::string Exported(Collection& collection) {
  std::string text;
  EXPECT_FALSE(Export(collection, [&](std::string_view bytes) {
    text += bytes;
    return true;
  }));
  return text;
}

// Gives one text line per row, with columns joined by "|" and SQL nulls as "NULL". An SQL error is
// not reported here; it shows as missing rows when the caller compares the text.
std::string Rows(Collection& collection, const std::string& sql) {
  std::string out;
  sqlite3_exec(
      collection.connection(), sql.c_str(),
      [](void* to, int columns, char** values, char**) {
        auto& text = *static_cast<std::string*>(to);
        for (int i = 0; i < columns; ++i)
          text += std::string(i ? "|" : "") + (values[i] ? values[i] : "NULL");
        text += "\n";
        return 0;
      },
      &out, nullptr);
  return out;
}

// Each member with the line a run gave it: the export must give the same
// bytes whether the line is rebuilt from the row or was kept whole.
struct LineCase {
  MemberRecord member;
  std::string line;
  // Expected state of the row's line column: set when the line is rebuilt, NULL when it is kept
  // whole.
  bool rebuilt;
};

TEST(CatalogueTextTest, ExportGivesTheLinesWrittenByteForByte) {
  // StampFields would write these words as 15-31-07, 31:63:62, so a lister's row of zeros cannot
  // be rebuilt from them.
  const DosStamp damaged{0xFFFF, 0xFFFF};
  // In the first case the name is padded to 12 columns, the archive's part is ", TOOLS, UTILS 2,
  // ", the sizes take 9 and 7 columns, and the gap is "  20": 247 of 1234 bytes saved, rounded.
  // The last case has a comma in its name and is still rebuilt, because SplitLine compares the
  // whole name field and does not cut at commas.
  const std::vector<LineCase> cases = {
      {Member("LIST.COM", 1234, 987),
       "LIST.COM    , TOOLS, UTILS 2,      1234,     987,   20, 02-15-88, 09:25:12", true},
      {Member("README.TXT", 2400, 34),
       "README.TXT  , TOOLS, UTILS 2,      2400,      34,   99, 02-15-88, 09:25:12", true},
      // A name with control bytes, as the lister showed it: kept whole.
      {Member(std::string("A\x01\x7F.TXT", 7), 5, 5),
       "A?.TXT      , TOOLS, UTILS 2,         5,       5,    0, 02-15-88, 09:25:12", false},
      // A damaged stamp the lister wrote its own way.
      {Member("BAD.DAT", 10, 10, damaged),
       "BAD.DAT     , TOOLS, UTILS 2,        10,      10,    0, 00-00-00, 00:00:00", false},
      // A line of another archive's part: kept whole.
      {Member("X.EXE", 1, 1),
       "X.EXE       , OTHER,  no label,         1,       1,    0, 02-15-88, 09:25:12", false},
      {Member("name, odd", 3, 3),
       "name, odd   , TOOLS, UTILS 2,         3,       3,    0, 02-15-88, 09:25:12", true},
  };
  TempTree tree;
  auto collection = OpenForWriting(tree.At("c.db"));
  ArchiveLedger ledger(*collection);
  DiskRecord disk;
  disk.path = "one.img";
  disk.form = "FAT12";
  disk.fingerprint = "f";
  DiskProgress progress;
  ASSERT_FALSE(ledger.StartDisk(disk, DiskStart::kAnew, progress));
  ArchiveRows rows;
  rows.directory = "\\";
  rows.archive.dosPath = "\\TOOLS.ARC";
  rows.archive.format = "ARC";
  std::string written;
  for (const LineCase& c : cases) {
    rows.members.push_back(c.member);
    rows.lines.push_back(c.line);
    written += c.line + "\r\n";
  }
  ASSERT_FALSE(ledger.FinishDisk(Wholeness::kWhole, "", "UTILS 2", {rows}));
  EXPECT_EQ(Exported(*collection), written);
  std::string kept;
  for (const LineCase& c : cases) kept += c.rebuilt ? "1\n" : "0\n";
  EXPECT_EQ(Rows(*collection, "SELECT line IS NOT NULL FROM members ORDER BY id"), kept);
}

// A pattern's plain piece passes names by before the DOS match: never one
// that the match would take.
TEST(CatalogueTextTest, FindPassesByNoNameThatMatches) {
  TempTree tree;
  auto collection = OpenForWriting(tree.At("c.db"));
  ArchiveLedger ledger(*collection);
  DiskRecord disk;
  disk.path = "one.img";
  disk.form = "FAT12";
  DiskProgress progress;
  ASSERT_FALSE(ledger.StartDisk(disk, DiskStart::kAnew, progress));
  ArchiveRows rows;
  rows.directory = "\\";
  rows.archive.dosPath = "\\A.ZIP";
  // The length 11 is needed because a plain C string would end at the NUL after "A"; "*chess*"
  // must find the text beyond it. In the third name "%" and "_" are ordinary characters, not SQL
  // wildcards.
  rows.members = {Member(std::string("A\0CHESS.EXE", 11), 1, 1), Member("longname.text", 2, 2),
                  Member("100%_OFF.TXT", 3, 3)};
  // Now "*~1.t*" fits only the short name and "longname.*" only the stored one, so both must be
  // searched.
  rows.members[1].shortName = "LONGNA~1.TXT";
  ASSERT_FALSE(ledger.FinishDisk(Wholeness::kWhole, "", "", {rows}));
  const struct {
    const char* pattern;
    std::size_t found;
  } cases[] = {{"*chess*", 1}, {"*~1.t*", 1}, {"longname.*", 1}, {"*%_o*", 1}, {"*%_x*", 0}};
  for (const auto& c : cases) {
    CollectionFailure failure;
    EXPECT_EQ(Find(*collection, c.pattern, failure).size(), c.found) << c.pattern;
    // Tells a true count of 0, as for "*%_x*", from a search that failed and found nothing.
    EXPECT_FALSE(failure);
  }
}

// A collection written by the program before the lines were rebuilt: it
// opens, is brought up to this schema, and loses nothing.
TEST(CatalogueTextTest, ACollectionOfVersionTwoOpensAndKeepsEverything) {
  TempTree tree;
  const std::string path = tree.At("old.db");
  {
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &raw), SQLITE_OK);
    // The application id is needed because CheckContents refuses a file that has tables but no id
    // of this program; user_version 2 makes Prepare run the migration.
    const std::string made =
        std::string(CollectionSchemaStep(1)) + CollectionSchemaStep(2) +
        "PRAGMA application_id = " + std::to_string(kCollectionApplicationId) +
        "; PRAGMA user_version = 2;"
        "INSERT INTO disks VALUES (1, 'one.img', 1, 1, 'FAT12', 9, 0, 'f', 'LAB', "
        "'2027-01-02T10:00:00Z', 1, '');"
        "INSERT INTO directories VALUES (1, 1, '\\');"
        "INSERT INTO archives VALUES (1, 1, 1, '\\A.ARC', 'a.arc', 'ARC', 40, 0, 0);"
        "INSERT INTO members VALUES (1, 1, NULL, 0, 'LIST.COM', 'LIST.COM', 987, 1234, 8, "
        "'Crunched', 43981, 16, 273632038, '1988-02-15T09:25:12', 32, 'OK');"
        "INSERT INTO catalogue_lines VALUES (1, 0, 1, "
        "'LIST.COM    , A, LAB,      1234,     987,   20, 02-15-88, 09:25:12');"
        "INSERT INTO catalogue_lines VALUES (1, 1, NULL, 'a note');";
    ASSERT_EQ(sqlite3_exec(raw, made.c_str(), nullptr, nullptr, nullptr), SQLITE_OK)
        << sqlite3_errmsg(raw);
    sqlite3_close(raw);
  }
  CollectionFailure failure;
  // Write access is needed here: a read-only open skips Prepare and would leave the old schema in
  // place.
  auto collection = Collection::Open(path, Access::kReadWrite, failure);
  ASSERT_NE(collection, nullptr) << DescribeCollectionFailure(failure);
  EXPECT_EQ(Rows(*collection, "PRAGMA user_version"),
            std::to_string(kCollectionSchemaVersion) + "\n");
  EXPECT_EQ(Exported(*collection),
            "LIST.COM    , A, LAB,      1234,     987,   20, 02-15-88, 09:25:12\r\na note\r\n");
  EXPECT_EQ(Rows(*collection,
                 "SELECT stored_name, short_name, packed_size, original_size, method, crc,"
                 " dos_stamp, stamp, attributes, verdict FROM members"),
            "LIST.COM|LIST.COM|987|1234|Crunched|43981|273632038|1988-02-15T09:25:12|32|OK\n");
  // The stored CRC 43981 is shown in hex as ABCD, and the lower-case pattern finds the upper-case
  // name.
  EXPECT_EQ(FormatFound(Find(*collection, "list.com", failure), AnswerForm::kText),
            "one.img\t\\A.ARC\tLIST.COM\t1234\t1988-02-15 09:25:12\tABCD\n");
  // Goes further than the quick_check made on opening, which ran before the migration and does not
  // compare indexes with their tables.
  EXPECT_EQ(Rows(*collection, "PRAGMA integrity_check"), "ok\n");
}

}  // namespace
}  // namespace mirnovet
