/*
 * Checks the ZOO walker in two ways, on archives built in memory. One test walks a table of
 * entries and compares each member kept by the sink with what lsar reports for the same bytes
 * written to a temporary file. The other damages a two-entry archive at chosen offsets and expects
 * the walk to stop with a given reason and offset, keeping the members already handed over.
 * Neither decodes member data, so the contents need not match the method number.
 */
#include "platform/other_archives/zoo_reader.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "support/damage_cases.h"
#include "support/listed_members.h"
#include "support/lsar_listing.h"
#include "support/other_archive_bytes.h"
#include "support/temp_tree.h"

namespace mirnovet {
namespace {

using testing::Bytes;
using testing::DosDate;
using testing::DosTime;
using testing::KeepingSink;
using testing::ZooArchive;
using testing::ZooFields;

ZooFields Entry(std::string name, std::string data, std::uint8_t method = 0) {
  ZooFields fields;
  fields.name = std::move(name);
  fields.data = Bytes(data.begin(), data.end());
  fields.method = method;
  return fields;
}

// The order matters: the test sets fields by index here and later expects the members in this
// order, without the deleted second entry.
std::vector<ZooFields> Table() {
  std::vector<ZooFields> table = {Entry("readme.txt", "lower case, as zoo on Unix kept it"),
                                  Entry("GONE.TXT", "deleted"), Entry("BIG.DAT", "lzw", 1),
                                  Entry("FIRST.DOC", "x", 2), Entry("LAST.DOC", "y", 2)};
  table[1].deleted = true;
  // The largest size the four-byte field holds; a signed 32-bit conversion on the way would show
  // as a mismatch.
  table[2].originalSize = 0xFFFFFFFFu;
  table[3].date = DosDate(1980, 1, 1);
  table[3].time = DosTime(0, 0, 0);
  // The last stamp DOS can hold: seven bits of year from 1980 reach 2107, and seconds are kept in
  // steps of two.
  table[4].date = DosDate(2107, 12, 31);
  table[4].time = DosTime(23, 59, 58);
  return table;
}

TEST(ZooReader, ListsTheChainAsLsarDoes) {
  const Bytes bytes = ZooArchive(Table());
  KeepingSink sink;
  ASSERT_EQ(testing::WalkBytes(WalkZoo, bytes, sink).status, WalkStatus::kComplete);
  ASSERT_EQ(sink.Names(), "README.TXT BIG.DAT FIRST.DOC LAST.DOC");
  testing::TempTree tree;
  const std::string path = tree.At("TABLE.ZOO");
  // The temporary stream closes at the end of this statement, so the file is complete before lsar
  // opens it.
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  std::vector<testing::LsarEntry> lsar;
  for (const testing::LsarEntry& entry : testing::ListWithLsar(path)) {
    // WalkZoo skips deleted entries, so they are dropped here too, or the two lists would not pair
    // up by index.
    if (entry.at("ZooIsDeleted") == "0") lsar.push_back(entry);
  }
  // Must stop the test on a mismatch, since the loop indexes both lists by one counter.
  ASSERT_EQ(lsar.size(), sink.members.size());
  const char* methods[] = {"Stored", "LZW", "LZH", "LZH"};
  for (std::size_t i = 0; i < lsar.size(); ++i) {
    const testing::KeptMember& got = sink.members[i];
    SCOPED_TRACE(got.name);
    // The walker's display name is upper case while lsar keeps the stored case; the stored name is
    // compared unchanged further down.
    std::string upper = lsar[i].at("XADFileName");
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(got.name, upper);
    EXPECT_EQ(got.method, methods[i]);
    EXPECT_EQ(std::to_string(got.originalSize), lsar[i].at("XADFileSize"));
    EXPECT_EQ(std::to_string(got.compressedSize), lsar[i].at("XADCompressedSize"));
    EXPECT_EQ(std::to_string(got.crc), lsar[i].at("ZooCRC16"));
    EXPECT_EQ(got.Stamp(), testing::LsarStamp(lsar[i].at("XADLastModificationDate")));
    // What decoding and the collection's database take from the member.
    EXPECT_EQ(got.methodNumber, i < 2 ? i : 2u);
    EXPECT_EQ(got.storedName, lsar[i].at("XADFileName"));
    EXPECT_EQ(std::to_string(got.dataOffset), lsar[i].at("XADDataOffset"));
    EXPECT_EQ(got.dataOffset, got.headerOffset + 51);  // the test's data follows its entry
  }
  EXPECT_EQ(sink.members[2].Stamp(), "01-01-80 00:00:00");
  EXPECT_EQ(sink.members[3].Stamp(), "12-31-07 23:59:58");
}

TEST(ZooReader, DamageListsTheMembersBeforeIt) {
  const Bytes whole = ZooArchive({Entry("ONE.TXT", "one"), Entry("TWO.TXT", "two")});
  // The first entry is at 42, with 51 bytes of entry and 3 of data, which puts the second at 96.
  const std::size_t second = 42 + 51 + 3;
  auto cut = [&](std::size_t length) { return testing::Cut(whole, length); };
  auto patched = [&](std::size_t at, std::uint8_t value) {
    return testing::Patched(whole, at, value);
  };
  const WalkStatus kDamaged = WalkStatus::kDamaged;
  // The second entry's next offset is 150, so a low byte of 42 or 96 fails `next <= offset`, and a
  // top byte of 0x40 gives 0x40000096, past the end. Cutting the last 51 bytes leaves 150, which
  // still passes as a next offset, so TWO.TXT is listed before the fetch there fails.
  std::vector<testing::DamageCase> cases = {
      {"whole", whole, WalkStatus::kComplete, "ONE.TXT TWO.TXT", "", 0},
      {"no entry that ends the chain", cut(whole.size() - 51), kDamaged, "ONE.TXT TWO.TXT",
       "entry cut short", whole.size() - 51},
      {"a chain that turns back", patched(second + 6, 42), kDamaged, "ONE.TXT",
       "entry chain turns back", second},
      {"a chain that points at itself", patched(second + 6, second), kDamaged, "ONE.TXT",
       "entry chain turns back", second},
      {"a next entry past the end", patched(second + 9, 0x40), kDamaged, "ONE.TXT",
       "next entry past the end", second},
      {"no tag", patched(second, 0), kDamaged, "ONE.TXT", "no directory entry", second},
      {"packed size past the end", patched(second + 27, 0x7F), kDamaged, "ONE.TXT",
       "packed size runs past the end", second},
      {"the header's check", patched(28, 0), kDamaged, "", "archive header damaged", 0},
      {"a first entry past the end",
       [&] {
         // The sum of offset and negation is checked first, so both must change: 0x0000FF2A +
         // 0xFFFF00D6 wraps to 0.
         Bytes copy = patched(25, 0xFF);  // 0xFF2A, and its negation to match
         copy[28] = 0xD6;
         copy[29] = 0x00;
         return copy;
       }(),
       kDamaged, "", "first entry past the end", 0},
  };
  for (testing::DamageCase& c :
       testing::CutInEveryHeader(whole, {42, second}, {"ONE.TXT", "TWO.TXT"})) {
    cases.push_back(std::move(c));
  }
  testing::ExpectDamageCases(WalkZoo, cases);
}

}  // namespace
}  // namespace mirnovet
