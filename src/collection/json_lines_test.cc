/*
 * Checks that sample disks survive the trip through JSON Lines and into a collection database. The
 * same fixture disks go through a JsonLinesWriter into a string, through a DiskWriter into a
 * database, or through a FanOutSink into both, and the results are compared. One test imports the
 * stream and expects the same export and answers as a direct write gives; another spoils one line
 * at a time and checks which disks are dropped. The expected line numbers, counts and disk lists
 * all follow from the order of the fixture, so a change there has to be carried through the tests.
 */
#include "collection/json_lines.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "collection/collection_questions.h"
#include "collection/disk_writer.h"
#include "collection/fan_out_sink.h"
#include "collection/question_output.h"
#include "support/sample_collection.h"
#include "support/temp_tree.h"

namespace mirnovet {
namespace {

using testing::CountRows;
using testing::OpenForWriting;
using testing::SampleDisk;
using testing::TempTree;
using testing::WriteSampleDisk;

// Six members give six stream lines: indexes 0 to 3 are one.img (three in A.ARC, one in B.ARC), 4
// is two.img and 5 is three.img. The byte \x90 is no valid UTF-8, so it exercises the byte escape,
// and INNER.TXT is the one member with a parent, ordinal 1.
const std::vector<SampleDisk> kDisks = {
    {"one.img",
     "ONE",
     {{"\\", "A.ARC", {{"X.TXT", 10, 1}, {"CAF\x90.TXT", 20, 2}, {"INNER.TXT", 5, 3, 1}}},
      {"\\SUB", "B.ARC", {{"Y.TXT", 30, 4}}}}},
    {"two.img", "", {{"\\", "C.ARC", {{"Z.TXT", 40, 5}}}}},
    {"three.img", "", {{"\\", "D.ARC", {{"W.TXT", 50, 6}}}}},
};

// The callback returns true to say the bytes were taken; a false return makes the disk's write
// fail, as the last test shows. A failure converts to true, hence EXPECT_FALSE for success.
std::string Stream(const std::vector<SampleDisk>& disks) {
  std::string out;
  JsonLinesWriter writer([&](std::string_view bytes) {
    out += bytes;
    return true;
  });
  for (const SampleDisk& disk : disks) EXPECT_FALSE(WriteSampleDisk(writer, disk));
  return out;
}

// The exported text serves as a comparable picture of a collection: two databases are held equal
// when these strings are.
std::string ExportOf(Collection& collection) {
  std::string out;
  EXPECT_FALSE(Export(collection, [&](std::string_view bytes) {
    out += bytes;
    return true;
  }));
  return out;
}

TEST(JsonLinesTest, OneObjectAMemberThatImportsIntoTheSameCollection) {
  const std::string stream = Stream(kDisks);
  EXPECT_EQ(std::count(stream.begin(), stream.end(), '\n'), 6);
  // The first line is compared up to its newline, which pins the order of the keys as well as
  // their values. The stream is printed on a mismatch.
  EXPECT_TRUE(stream.starts_with(
      "{\"disk\":\"one.img\",\"volume\":1,\"volumes\":1,\"form\":\"FAT12\",\"disk_size\":1474560,"
      "\"disk_mtime_ns\":1000,\"fingerprint\":\"file:1:1:0\",\"label\":\"ONE\","
      "\"read_at\":\"2027-01-02T10:00:00Z\",\"directory\":\"\\\\\",\"archive\":\"\\\\A.ARC\","
      "\"host_path\":\"one.img/A.ARC\",\"format\":\"ARC\",\"archive_size\":5000,"
      "\"archive_dos_stamp\":273697574,\"damaged\":false,\"ordinal\":0,\"parent\":null,"
      "\"name\":\"X.TXT\",\"short_name\":\"X.TXT\",\"packed_size\":5,\"size\":10,"
      "\"method_number\":8,\"method\":\"Crunched\",\"crc\":1,\"crc_bits\":16,"
      "\"dos_stamp\":273632038,\"stamp\":\"1988-02-15T09:25:12\",\"attributes\":32,"
      "\"verdict\":null,\"line\":\"X.TXT, A, ONE, 10, 02-15-88, 09:30:12\"}\n"))
      << stream;
  EXPECT_NE(stream.find("\"name\":\"CAF\\udc90.TXT\""), std::string::npos);
  EXPECT_NE(stream.find("\"ordinal\":2,\"parent\":1,"), std::string::npos);

  TempTree tree;
  // One collection is filled straight from the fixture and the other from the stream, so a
  // difference between them comes from the trip through JSON.
  std::unique_ptr<Collection> direct = OpenForWriting(tree.At("direct.db"));
  std::unique_ptr<Collection> imported = OpenForWriting(tree.At("imported.db"));
  ASSERT_TRUE(direct && imported);
  DiskWriter directWriter(*direct);
  for (const SampleDisk& disk : kDisks) ASSERT_FALSE(WriteSampleDisk(directWriter, disk));
  DiskWriter importWriter(*imported);
  std::istringstream in(stream);
  const ImportReport report = ImportJsonLines(in, importWriter, ImportedDisks::kWhole);
  EXPECT_TRUE(report.problems.empty());
  EXPECT_EQ(report.disks, 3);
  EXPECT_EQ(report.members, 6);
  EXPECT_EQ(ExportOf(*imported), ExportOf(*direct));
  CollectionFailure failure;
  // The answers are compared as well as the exports, since they are read through the question
  // functions and not through Export.
  EXPECT_EQ(FormatFound(Find(*imported, "*", failure), AnswerForm::kJson),
            FormatFound(Find(*direct, "*", failure), AnswerForm::kJson));
  EXPECT_EQ(FormatDisks(Disks(*imported, failure), AnswerForm::kText),
            FormatDisks(Disks(*direct, failure), AnswerForm::kText));
  EXPECT_EQ(CountRows(tree.At("imported.db"), "members WHERE parent IS NOT NULL"), 1);
}

// Each case replaces one line of a good stream, imports the result into a new collection, and
// checks the reported problem, the disks loaded and the number left out.
TEST(JsonLinesTest, ABadLineIsNamedAndItsDiskLeftOutWhole) {
  const std::string stream = Stream(kDisks);
  std::vector<std::string> lines;
  std::istringstream split(stream);
  for (std::string line; std::getline(split, line);) lines.push_back(line);
  // The cases below address lines by index, so the count is asserted before any of them is used.
  ASSERT_EQ(lines.size(), 6u);
  struct Case {
    const char* name;
    std::size_t line;  // from 0, the one spoilt
    std::string spoilt;
    ImportError error;
    std::string field;
    std::vector<std::string> loaded;  // the disks that are in
    std::int64_t leftOut;
  };
  // The key is renamed at equal length, nine characters for nine, so the line stays valid JSON and
  // only the field is missing. The opening quote in the search text keeps it from matching inside
  // "packed_size".
  std::string noSize = lines[1];
  noSize.replace(noSize.find("\"size\":20"), 9, "\"sizes\":2");
  // -5 parses as an integer, so the line passes the JSON reader and is refused later, when the
  // field's range is checked.
  std::string badCrc = lines[4];
  badCrc.replace(badCrc.find("\"crc\":5"), 7, "\"crc\":-5");
  const Case cases[] = {
      // The middle of the first disk: the first disk is out, the others in.
      {"no JSON", 1, "{\"disk\":", ImportError::kNotJson, "", {"two.img", "three.img"}, 1},
      {"a field missing",
       1,
       noSize,
       ImportError::kMissingField,
       "size",
       {"two.img", "three.img"},
       1},
      // The second disk's only line, and no disk said: it may be the
      // first's or the third's, so both are out, and the second is not there.
      {"no JSON between disks", 4, "garbage", ImportError::kNotJson, "", {}, 2},
      {"a value out of range",
       4,
       badCrc,
       ImportError::kBadValue,
       "crc",
       {"one.img", "three.img"},
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string spoilt;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      // The parentheses matter: without them the newline would be added to lines[i] alone and the
      // spoilt line would run into the next.
      spoilt += (i == c.line ? c.spoilt : lines[i]) + "\n";
      if (i == 3) spoilt += "\r\n";  // an empty line is skipped, and counted
    }
    // A new directory for each case keeps disks loaded by one case out of the lists of the next.
    TempTree tree;
    std::unique_ptr<Collection> collection = OpenForWriting(tree.At("c.db"));
    ASSERT_NE(collection, nullptr);
    DiskWriter writer(*collection);
    std::istringstream in(spoilt);
    const ImportReport report = ImportJsonLines(in, writer, ImportedDisks::kNotWhole);
    ASSERT_EQ(report.problems.size(), 1u);
    const std::int64_t number = static_cast<std::int64_t>(c.line + (c.line > 3 ? 2 : 1));
    EXPECT_EQ(report.problems[0].line, number);
    EXPECT_EQ(report.problems[0].error, c.error);
    EXPECT_EQ(report.problems[0].field, c.field);
    EXPECT_TRUE(
        DescribeImportProblem(report.problems[0]).starts_with("line " + std::to_string(number)));
    CollectionFailure failure;
    std::vector<std::string> loaded;
    for (const DiskStatus& disk : Disks(*collection, failure)) {
      loaded.push_back(disk.path);
      // The import was told kNotWhole, so even a disk with no bad line must be marked for another
      // reading.
      EXPECT_TRUE(disk.MustBeReadAgain());
      const auto source = std::find_if(kDisks.begin(), kDisks.end(),
                                       [&](const SampleDisk& d) { return d.path == disk.path; });
      // A loaded disk must have all its members: for one.img that is 3 + 1 = 4, added up over its
      // archives.
      std::int64_t members = 0;
      for (const auto& archive : source->archives) members += archive.members.size();
      EXPECT_EQ(disk.members, members) << disk.path;
    }
    // The vectors are compared in order, so the disks must also be listed in the order of the
    // stream.
    EXPECT_EQ(loaded, c.loaded);
    EXPECT_EQ(report.disks, static_cast<std::int64_t>(c.loaded.size()));
    EXPECT_EQ(report.disksLeftOut, c.leftOut);
  }
}

// Neither output may be changed by sharing the walk: the stream must equal one written alone, and
// the database must hold all six members.
TEST(JsonLinesTest, OneWalkToTheDatabaseAndTheStreamAtOnceGivesBothWhole) {
  TempTree tree;
  std::unique_ptr<Collection> collection = OpenForWriting(tree.At("c.db"));
  ASSERT_NE(collection, nullptr);
  DiskWriter database(*collection);
  std::string stream;
  JsonLinesWriter json([&](std::string_view bytes) {
    stream += bytes;
    return true;
  });
  FanOutSink both(database, json);
  for (const SampleDisk& disk : kDisks) ASSERT_FALSE(WriteSampleDisk(both, disk));
  EXPECT_EQ(stream, Stream(kDisks));
  EXPECT_EQ(CountRows(tree.At("c.db"), "members"), 6);
  EXPECT_EQ(CountRows(tree.At("c.db"), "members WHERE parent IS NOT NULL"), 1);
  // A stream that cannot be written keeps the disk out of the database.
  JsonLinesWriter broken([](std::string_view) { return false; });
  FanOutSink failing(database, broken);
  EXPECT_EQ(WriteSampleDisk(failing, {"four.img", "", {{"\\", "E.ARC", {{"V.TXT"}}}}}).code,
            CollectionError::kFailed);
  // The disk begun in the database is given up before counting; the three disks written earlier
  // must still be there, and four.img must not.
  failing.AbandonDisk();
  EXPECT_EQ(CountRows(tree.At("c.db"), "disks"), 3);
}

}  // namespace
}  // namespace mirnovet
