/*
 * Checks the LZH walk against two other listers, lsar and lhasa, and against archives damaged on
 * purpose. A table of header fields is built into one archive in memory; the walk reads those
 * bytes, the tools read the same bytes from a temporary file, and the rows are compared in archive
 * order. Where a level 2 time is checked, the TZ variable is set around the walk, because the time
 * becomes local while the walk runs. The damage test puts whole or broken data after a sound first
 * member and checks the status, the names listed, the message and the offset.
 */
#include "platform/other_archives/lzh_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/damage_cases.h"
#include "support/listed_members.h"
#include "support/lsar_listing.h"
#include "support/other_archive_bytes.h"
#include "support/run_command.h"
#include "support/temp_tree.h"

namespace mirnovet {
namespace {

using testing::Bytes;
using testing::DosDate;
using testing::DosTime;
using testing::KeepingSink;
using testing::LzhArchive;
using testing::LzhFields;
using testing::TempTree;

// Fields not set here keep the defaults of LzhFields, which some expected stamps rely on.
LzhFields Level(int level, std::string name, std::string data) {
  LzhFields fields;
  fields.level = level;
  fields.name = std::move(name);
  fields.data = Bytes(data.begin(), data.end());
  return fields;
}

// The members of the table, with what the listing must show of each.
struct TableCase {
  LzhFields fields;
  std::string name;  // "" for no member
  std::string stamp;
};

std::vector<TableCase> Cases() {
  std::vector<TableCase> cases;
  {
    // Only the last part of the path is shown, in capitals and cut to 8.3: "long_filename.text"
    // gives LONG_FIL and TEX. The date is the first that DOS can store.
    LzhFields f = Level(0, "LONGDIR\\long_filename.text", "0123456789");
    f.date = DosDate(1980, 1, 1);
    f.time = DosTime(0, 0, 0);
    cases.push_back({f, "LONG_FIL.TEX", "01-01-80 00:00:00"});
  }
  {
    LzhFields f = Level(1, "lower.c", "abc");
    f.originalSize = 0xFFFFFFFFu;  // 4 GiB - 1, as a header can say
    // The last stamp DOS can store: 7 bits of year reach 1980 + 127 = 2107, and seconds are kept
    // in steps of two, so 58 is the highest.
    f.date = DosDate(2107, 12, 31);
    f.time = DosTime(23, 59, 58);
    cases.push_back({f, "LOWER.C", "12-31-07 23:59:58"});
  }
  {
    LzhFields f = Level(2, "readme.1st.txt", "level two");
    // 0xFF separates the directories in a stored path. The escape ends before the "o" because that
    // is no hex digit; a name going on with a to f would be swallowed by it.
    f.directory = "docs\xFFold";
    f.headerCrc = true;      // lhasa checks it too
    f.unixTime = 668095642;  // 1991-03-04 14:07:22 UTC
    cases.push_back({f, "README.1ST", "03-04-91 14:07:22"});
  }
  {
    // A directory header gives no member, so its empty name keeps it out of the expected rows,
    // though lsar still lists it.
    LzhFields f = Level(2, "", "");
    f.method = "-lhd-";
    f.directory = "docs";
    cases.push_back({f, "", ""});
  }
  {
    LzhFields f = Level(0, "PACKED.EXE", "not really packed");
    // The data need not be valid -lh5- output, since the walk takes method and sizes from the
    // header alone. No date is set, so the stamp expected is the default one.
    f.method = "-lh5-";
    f.originalSize = 40000;
    cases.push_back({f, "PACKED.EXE", "03-05-91 14:07:22"});
  }
  return cases;
}

// Runs the walk with the time zone set to `zone`, and puts it back.
class ZoneScope {
 public:
  explicit ZoneScope(const char* zone) {
    // The value is copied because setenv may invalidate the pointer that getenv returned.
    if (const char* old = std::getenv("TZ")) saved_ = old;
    had_ = std::getenv("TZ") != nullptr;
    ::setenv("TZ", zone, 1);
    ::tzset();
  }
  ~ZoneScope() {
    if (had_) {
      ::setenv("TZ", saved_.c_str(), 1);
    } else {
      ::unsetenv("TZ");
    }
    ::tzset();
  }

 private:
  std::string saved_;
  // Tells an unset TZ from an empty one, which saved_ alone cannot: unset means the system's zone,
  // empty means UTC.
  bool had_ = false;
};

TEST(LzhReader, ListsEveryLevelAsLsarAndLhasaDo) {
  std::vector<LzhFields> members;
  for (const TableCase& c : Cases()) members.push_back(c.fields);
  const Bytes bytes = LzhArchive(members);
  KeepingSink sink;
  {
    // The level 2 stamp in the table is written in UTC, so the walk must run inside this scope;
    // lhasa gets its own TZ below.
    ZoneScope utc("UTC0");
    ASSERT_EQ(testing::WalkBytes(WalkLzh, bytes, sink).status, WalkStatus::kComplete);
  }
  std::vector<TableCase> expected;
  for (const TableCase& c : Cases()) {
    if (!c.name.empty()) expected.push_back(c);
  }
  ASSERT_EQ(sink.members.size(), expected.size());

  TempTree tree;
  const std::string path = tree.At("TABLE.LZH");
  // The stream is a temporary, so it is flushed and closed at the end of this statement, before
  // the tools open the file.
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  // lsar: sizes, stamps and the stored names; the directory entry too.
  const std::vector<testing::LsarEntry> lsar = testing::ListWithLsar(path);
  // One more than the members: the single -lhd- header of the table.
  ASSERT_EQ(lsar.size(), expected.size() + 1);
  // lhasa: packed sizes, sizes, methods and CRCs, one line per member.
  const auto lhasa = testing::RunCommand({"lhasa", "v", path}, {"TZ=UTC"});
  std::istringstream lines(lhasa.output);
  std::string line;
  std::vector<std::vector<std::string>> rows;
  while (std::getline(lines, line)) {
    // Member rows start with a bracket; headings and totals do not.
    if (!line.starts_with("[")) continue;
    std::istringstream words(line);
    std::vector<std::string> row;
    for (std::string word; words >> word;) row.push_back(word);
    // Column 5 is read below, hence at least six words. The directory's row is dropped so that
    // rows and expected share an index.
    if (row.size() >= 6 && row[4] != "-lhd-") rows.push_back(row);
  }
  ASSERT_EQ(rows.size(), expected.size());
  std::size_t lsarAt = 0;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(expected[i].name);
    const testing::KeptMember& got = sink.members[i];
    // lsar's list has its own index because of the directory entry: member 3 is compared with
    // entry 4. One step is enough only while the table has no two directories in a row.
    if (lsar[lsarAt].contains("XADIsDirectory")) ++lsarAt;
    const testing::LsarEntry& entry = lsar[lsarAt++];
    EXPECT_EQ(got.name, expected[i].name);
    EXPECT_EQ(got.Stamp(), expected[i].stamp);
    EXPECT_EQ(got.Stamp(), testing::LsarStamp(entry.at("XADLastModificationDate")));
    EXPECT_EQ(std::to_string(got.originalSize), entry.at("XADFileSize"));
    EXPECT_EQ(std::to_string(got.compressedSize), entry.at("XADCompressedSize"));
    EXPECT_EQ(got.method, entry.at("XADCompressionName"));
    EXPECT_EQ(std::to_string(got.compressedSize), rows[i][1]);
    EXPECT_EQ(std::to_string(got.originalSize), rows[i][2]);
    EXPECT_EQ(got.method, rows[i][4]);
    char crc[8];
    // Padded to four digits as lhasa prints it: 0xabc becomes "0abc".
    std::snprintf(crc, sizeof crc, "%04x", got.crc);
    EXPECT_EQ(crc, rows[i][5]);
    // What decoding and the collection's database take from the member:
    // the stored path (lsar shows each separator as '/'), where the data
    // starts, the attributes as stored.
    std::string stored = got.storedName;
    std::replace(stored.begin(), stored.end(), '\xFF', '/');
    std::replace(stored.begin(), stored.end(), '\\', '/');
    EXPECT_EQ(stored, entry.at("XADFileName"));
    EXPECT_EQ(std::to_string(got.dataOffset), entry.at("XADDataOffset"));
    EXPECT_EQ(std::to_string(got.attributes), entry.at("XADDOSFileAttributes"));
  }
}

TEST(LzhReader, ShowsALevelTwoTimeInLocalTime) {
  // Without the zone's data the C library would fall back to UTC, and the first stamp would be
  // 01:30 instead of 03:30.
  if (!std::ifstream("/usr/share/zoneinfo/Europe/Berlin")) GTEST_SKIP() << "no zone data";
  LzhFields f = Level(2, "SPRING.TXT", "x");
  f.unixTime = 1616895000;  // 2021-03-28 01:30:00 UTC, 03:30 summer time in Berlin
  LzhFields old = Level(1, "DOSTIME.TXT", "x");
  old.date = DosDate(2021, 3, 28);
  // Passing this time through a local time conversion would move it by an hour, so the second
  // check shows that DOS stamps are not converted.
  old.time = DosTime(2, 30, 0);  // a time that Berlin skipped that night, kept as stored
  KeepingSink sink;
  {
    ZoneScope berlin("Europe/Berlin");
    testing::WalkBytes(WalkLzh, LzhArchive({f, old}), sink);
  }
  ASSERT_EQ(sink.members.size(), 2u);
  EXPECT_EQ(sink.members[0].Stamp(), "03-28-21 03:30:00");
  EXPECT_EQ(sink.members[1].Stamp(), "03-28-21 02:30:00");
}

TEST(LzhReader, DamageListsTheMembersBeforeIt) {
  const Bytes first = testing::LzhMember(Level(0, "FIRST.TXT", "first data"));
  const Bytes second = testing::LzhMember(Level(1, "SECOND.TXT", "second data"));
  // What is added starts at first.size(), which is therefore the offset expected for each fault
  // below, even when it is the data that is cut short.
  auto archive = [&](Bytes more) {
    Bytes bytes = first;
    testing::Append(bytes, more);
    return bytes;
  };
  Bytes badSum = second;
  // Byte 1 holds the header's checksum; flipping all its bits cannot leave it right.
  badSum[1] ^= 0xFF;
  LzhFields levelThree = Level(0, "THREE.TXT", "");
  Bytes three = testing::LzhMember(levelThree);
  // Byte 20 is the header level. The checksum is not renewed, so the message expected also shows
  // that the level is judged before the sum.
  three[20] = 3;
  // A level 1 member whose extended header claims 2 bytes, less than its
  // own size field and type.
  LzhFields levelTwo = Level(2, "THIRD.TXT", "third data");
  levelTwo.headerCrc = true;
  Bytes badHeaderCrc = testing::LzhMember(levelTwo);
  badHeaderCrc[33] ^= 0x20;  // a letter of the name, in another case
  Bytes badExtended = second;
  // Byte 0 gives the header's size without its first two bytes, the size and the checksum. The
  // last two bytes of this base header hold the size of the first extended header, which needs at
  // least 3: one for its type and two for the next size.
  const std::size_t baseEnd = std::size_t{badExtended[0]} + 2;
  badExtended[baseEnd - 2] = 2;
  // The checksum is made right again, or the walk would stop at it and not reach the extended
  // header. It is the sum of the bytes from 2 on, modulo 256: a sum of 0x5A3 is stored as 0xA3.
  unsigned sum = 0;
  for (std::size_t i = 2; i < baseEnd; ++i) sum += badExtended[i];
  badExtended[1] = static_cast<std::uint8_t>(sum);
  std::vector<testing::DamageCase> cases = {
      {"whole, ended by a zero byte", archive(Bytes(second.begin(), second.end())),
       WalkStatus::kComplete, "FIRST.TXT SECOND.TXT", "", std::nullopt},
      {"ended by the end of the file", first, WalkStatus::kComplete, "FIRST.TXT", "", std::nullopt},
      {"checksum wrong", archive(badSum), WalkStatus::kDamaged, "FIRST.TXT",
       "header checksum wrong", first.size()},
      {"header cut short", archive(Bytes(second.begin(), second.begin() + 12)),
       WalkStatus::kDamaged, "FIRST.TXT", "header cut short", first.size()},
      {"data cut short", archive(Bytes(second.begin(), second.end() - 3)), WalkStatus::kDamaged,
       "FIRST.TXT", "packed size runs past the end", first.size()},
      {"level 3", archive(three), WalkStatus::kDamaged, "FIRST.TXT", "header level not read",
       first.size()},
      {"no header after the first", archive(Bytes(30, 'x')), WalkStatus::kDamaged, "FIRST.TXT",
       "no header here", first.size()},
      {"extended header too small", archive(badExtended), WalkStatus::kDamaged, "FIRST.TXT",
       "extended header damaged", first.size()},
      {"whole, with a level 2 header's CRC", archive(testing::LzhMember(levelTwo)),
       WalkStatus::kComplete, "FIRST.TXT THIRD.TXT", "", std::nullopt},
      {"a level 2 header's CRC wrong", archive(badHeaderCrc), WalkStatus::kDamaged, "FIRST.TXT",
       "header CRC wrong", first.size()},
      // A part lost and read as zeros: the zero that would end the archive
      // stands where the file goes on.
      {"zeros where the file goes on",
       [&] {
         Bytes bytes = archive(Bytes(64, 0));
         testing::Append(bytes, second);
         return bytes;
       }(),
       WalkStatus::kDamaged, "FIRST.TXT", "zeros where a header should be", first.size()},
      {"a zero byte and more after it", archive({0, 'x'}), WalkStatus::kDamaged, "FIRST.TXT",
       "zeros where a header should be", first.size()},
  };
  // Adds cuts inside both headers, which start at 0 and first.size(). The returned list lives as
  // long as the loop, so its cases can be moved out.
  for (testing::DamageCase& c :
       testing::CutInEveryHeader(archive(second), {0, first.size()}, {"FIRST.TXT", "SECOND.TXT"})) {
    cases.push_back(std::move(c));
  }
  testing::ExpectDamageCases(WalkLzh, cases);
}

}  // namespace
}  // namespace mirnovet
