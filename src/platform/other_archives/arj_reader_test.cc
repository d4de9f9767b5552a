/*
 * Tests the ARJ walk against two outside programs. The fixture has `arj` pack a few small files,
 * and the members that WalkArj delivers are compared with what `arj v` and lsar say of the same
 * archive. Cases that `arj` was not asked to make are built by finding the headers in the
 * archive's bytes and rewriting fields, with the header CRC made right again. The last test cuts
 * or changes single places and expects the members before the damage, a phrase and the offset of
 * the damage.
 */
#include "platform/other_archives/arj_reader.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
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
using testing::KeepingSink;
using testing::PutLittle;
using testing::ReadBytes;
using testing::RunCommand;
using testing::TempTree;
using testing::WriteBytes;

// Little-endian, with no bounds check: the caller sees to it that `at + 1` lies inside `bytes`.
std::uint16_t At16(const Bytes& bytes, std::size_t at) {
  return static_cast<std::uint16_t>(bytes[at] | (bytes[at + 1] << 8));
}

// Where each header of an archive made by arj starts, the archive's own
// first; headers without extended headers, as arj writes them.
std::vector<std::size_t> Headers(const Bytes& bytes) {
  std::vector<std::size_t> headers;
  std::size_t at = 0;
  // A basic header size of 0 after the mark is the end of the archive, so the end mark itself is
  // not listed.
  while (at + 4 <= bytes.size() && At16(bytes, at + 2) != 0) {
    headers.push_back(at);
    const std::size_t basic = At16(bytes, at + 2);
    // The header was pushed just above, so a count of 1 means the archive's own header, which has
    // no packed data after it. A member's packed size is at 12 in its basic header, 16 from the
    // mark.
    const std::size_t packed = headers.size() == 1
                                   ? 0
                                   : (bytes[at + 16] | (bytes[at + 17] << 8) |
                                      (bytes[at + 18] << 16) | (std::size_t{bytes[at + 19]} << 24));
    // Mark and size (4), basic header, its CRC (4), an extended header size of 0 (2), then the
    // data: with a basic header of 46 bytes and 20 packed bytes the next header is 4 + 46 + 4 + 2
    // + 20 = 76 further on.
    at += 4 + basic + 4 + 2 + packed;
  }
  return headers;
}

// Rewrites fields of the basic header at `header` and its CRC, as DOS's ARJ
// would have written them: the host, the file type, a DOS stamp.
void Patch(Bytes& bytes, std::size_t header, std::uint8_t host, std::uint8_t type,
           std::uint16_t date, std::uint16_t time) {
  // The basic header starts after the two mark bytes and the two size bytes; the offsets below
  // count from there.
  const std::size_t basic = header + 4;
  const std::size_t size = At16(bytes, header + 2);
  bytes[basic + 3] = host;
  bytes[basic + 6] = type;
  Bytes stamp;
  // Time goes before date: the stamp is one little-endian 32-bit number with the date in its high
  // half.
  PutLittle(stamp, time, 2);
  PutLittle(stamp, date, 2);
  std::copy(stamp.begin(), stamp.end(), bytes.begin() + static_cast<std::ptrdiff_t>(basic + 8));
  // Must come after the fields are changed, since the CRC covers them; with the old one the walk
  // would stop at "header CRC wrong". It is stored right behind the basic header.
  Bytes crc;
  PutLittle(crc,
            testing::Crc32(Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(basic),
                                 bytes.begin() + static_cast<std::ptrdiff_t>(basic + size))),
            4);
  std::copy(crc.begin(), crc.end(), bytes.begin() + static_cast<std::ptrdiff_t>(basic + size));
}

// The sizes stay as the text `arj` printed and are compared with std::to_string of the walk's
// numbers.
struct ArjvMember {
  std::string path;
  std::string original;
  std::string compressed;
};

// The members of "arj v": a line "001) path", then one whose third and
// fourth words are the size and the packed size.
std::vector<ArjvMember> ListWithArj(const std::string& archive) {
  const auto result = RunCommand({"arj", "v", archive}, {"TZ=UTC"});
  std::vector<ArjvMember> members;
  std::istringstream in(result.output);
  const std::regex entry(R"(^\d{3}\) (.*)$)");
  std::string line;
  while (std::getline(in, line)) {
    std::smatch match;
    if (!std::regex_match(line, match, entry)) continue;
    // Copies the path before the next getline: `match` points into `line`, which that call
    // overwrites.
    ArjvMember member{match[1], "", ""};
    std::getline(in, line);
    std::istringstream words(line);
    std::string revision, host;
    // The first two words are read only to reach the sizes behind them.
    words >> revision >> host >> member.original >> member.compressed;
    members.push_back(member);
  }
  return members;
}

// `names` holds the expected 8.3 names in archive order; the stored paths are checked against
// lsar's instead.
void ExpectAsArjAndLsar(const std::string& archive, const std::vector<std::string>& names) {
  SCOPED_TRACE(archive);
  KeepingSink sink;
  ASSERT_EQ(testing::WalkBytes(WalkArj, ReadBytes(archive), sink).status, WalkStatus::kComplete);
  const std::vector<ArjvMember> arj = ListWithArj(archive);
  std::vector<testing::LsarEntry> lsar;
  for (const testing::LsarEntry& entry : testing::ListWithLsar(archive)) {
    // Directories are dropped because the walk delivers only file members, and the lists are
    // compared index by index.
    if (!entry.contains("XADIsDirectory")) lsar.push_back(entry);
  }
  ASSERT_EQ(sink.members.size(), names.size());
  ASSERT_EQ(lsar.size(), names.size());
  // Moves forward only, to the line of `arj` whose path is lsar's, so both must list in the same
  // order. It stays on a matched line, so the paths in an archive must differ.
  std::size_t arjAt = 0;
  for (std::size_t i = 0; i < names.size(); ++i) {
    const testing::KeptMember& got = sink.members[i];
    SCOPED_TRACE(got.name);
    while (arjAt < arj.size() && arj[arjAt].path != lsar[i].at("XADFileName")) ++arjAt;
    ASSERT_LT(arjAt, arj.size());
    EXPECT_EQ(got.name, names[i]);
    EXPECT_EQ(std::to_string(got.originalSize), arj[arjAt].original);
    EXPECT_EQ(std::to_string(got.compressedSize), arj[arjAt].compressed);
    EXPECT_EQ(std::to_string(got.originalSize), lsar[i].at("XADFileSize"));
    EXPECT_EQ(std::to_string(got.compressedSize), lsar[i].at("XADCompressedSize"));
    // lsar writes the CRC-32 as a signed number.
    EXPECT_EQ(std::to_string(static_cast<std::int32_t>(got.crc)), lsar[i].at("ARJCRC32"));
    EXPECT_EQ(got.crcWidth, CrcWidth::k32);
    // What decoding and the collection's database take from the member.
    EXPECT_EQ(got.storedName, lsar[i].at("XADFileName"));
    EXPECT_EQ(std::to_string(got.methodNumber), lsar[i].at("ARJMethod"));
    EXPECT_EQ(std::to_string(got.dataOffset), lsar[i].at("XADDataOffset"));
    EXPECT_EQ(std::to_string(got.attributes), lsar[i].at("XADDOSFileAttributes"));
    // A DOS stamp holds even seconds; a Unix time is shown as DOS held it.
    std::string stamp = testing::LsarStamp(lsar[i].at("XADLastModificationDate"));
    // The stamp reads "12-31-99 23:59:59", so the seconds are the two characters from 15; 59
    // becomes 59 - 1 = 58.
    const int seconds = std::stoi(stamp.substr(15, 2));
    char even[3];
    std::snprintf(even, sizeof even, "%02d", seconds - seconds % 2);
    stamp.replace(15, 2, even);
    EXPECT_EQ(got.Stamp(), stamp);
  }
}

class ArjReaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tree_.WriteFile("files/readme.txt", "hello hello hello hello hello hello\n");
    tree_.WriteFile("files/empty", "");
    // Has to stay long when packed: the damage test cuts 100 bytes off an archive that ends with
    // this file, 4 of them the end mark and 96 its data.
    std::string text;
    for (int i = 0; i < 2000; ++i) text += std::to_string(i) + " lines of a long file\n";
    tree_.WriteFile("files/source/long_filename.text", text);
    tree_.WriteFile("files/Mixed.Case.Name", "x\n");
    // An odd second, which a DOS stamp cannot hold, so that the rounding in the comparison is put
    // to use.
    ASSERT_EQ(
        RunCommand({"touch", "-d", "1999-12-31 23:59:59", tree_.At("files/readme.txt")}, {"TZ=UTC"})
            .exitStatus,
        0);
  }
  std::string Arj(const std::vector<std::string>& files) {
    const std::string archive = tree_.At("T.ARJ");
    // The shell takes the directory as $0, and `shift` drops the "--", leaving the `arj` command
    // as "$@". Running inside the directory keeps the stored paths relative to it.
    std::vector<std::string> command = {
        "sh", "-c",   "cd \"$0\" && shift && exec \"$@\"", tree_.At("files"), "--", "arj", "a",
        "-y", archive};
    command.insert(command.end(), files.begin(), files.end());
    const auto made = RunCommand(command, {"TZ=UTC"});
    // EXPECT rather than ASSERT, which gtest allows only in functions that return void.
    EXPECT_EQ(made.exitStatus, 0) << made.output;
    return archive;
  }
  TempTree tree_;
};

TEST_F(ArjReaderTest, ListsARealArchiveAsArjAndLsarDo) {
  const std::string archive =
      Arj({"readme.txt", "empty", "source/long_filename.text", "Mixed.Case.Name"});
  // "long_filename.text" loses its directory and is cut to 8 and 3; "Mixed.Case.Name" splits at
  // its first dot, and its second dot ends the extension, "Case" cut to CAS.
  ExpectAsArjAndLsar(archive, {"README.TXT", "EMPTY", "LONG_FIL.TEX", "MIXED.CAS"});
}

TEST_F(ArjReaderTest, ReadsDosStampsAtTheLimitsAndLeavesOutDirectoriesAndLabels) {
  const std::string archive =
      Arj({"readme.txt", "empty", "source/long_filename.text", "Mixed.Case.Name"});
  Bytes bytes = ReadBytes(archive);
  const std::vector<std::size_t> headers = Headers(bytes);
  // The archive's own header and four members, so headers[1] to headers[4] follow the order of the
  // files above.
  ASSERT_EQ(headers.size(), 5u);
  Patch(bytes, headers[1], 0, 0, testing::DosDate(1980, 1, 1), testing::DosTime(0, 0, 0));
  Patch(bytes, headers[2], 0, 3, testing::DosDate(1991, 3, 5), 0);  // a directory
  // The last stamp DOS can hold: seven bits of year reach 1980 + 127 = 2107.
  Patch(bytes, headers[3], 0, 0, testing::DosDate(2107, 12, 31), testing::DosTime(23, 59, 58));
  Patch(bytes, headers[4], 0, 4, testing::DosDate(1991, 3, 5), 0);  // a volume label
  WriteBytes(archive, bytes);
  KeepingSink sink;
  ASSERT_EQ(testing::WalkBytes(WalkArj, bytes, sink).status, WalkStatus::kComplete);
  ASSERT_EQ(sink.Names(), "README.TXT LONG_FIL.TEX");
  EXPECT_EQ(sink.members[0].Stamp(), "01-01-80 00:00:00");
  EXPECT_EQ(sink.members[1].Stamp(), "12-31-07 23:59:58");
  const std::vector<testing::LsarEntry> lsar = testing::ListWithLsar(archive);
  // Directories are not filtered out here, so the entry turned into one keeps index 1 and the long
  // file is at 2.
  ASSERT_GE(lsar.size(), 3u);
  EXPECT_EQ(lsar[0].at("XADLastModificationDate"), "1980-01-01 00:00:00 +0000");
  EXPECT_EQ(lsar[2].at("XADLastModificationDate"), "2107-12-31 23:59:58 +0000");
}

TEST_F(ArjReaderTest, DamageListsTheMembersBeforeIt) {
  const Bytes bytes = ReadBytes(Arj({"readme.txt", "source/long_filename.text"}));
  const std::vector<std::size_t> headers = Headers(bytes);
  ASSERT_EQ(headers.size(), 3u);
  // The last member's header; damage from here on must still leave README.TXT delivered.
  const std::size_t second = headers[2];
  auto cut = [&](std::size_t length) { return testing::Cut(bytes, length); };
  auto patched = [&](std::size_t at, std::uint8_t value) {
    return testing::Patched(bytes, at, value);
  };
  const WalkStatus kDamaged = WalkStatus::kDamaged;
  // Each case gives a label, the bytes, the status, the names delivered, the phrase and the damage
  // offset. The offset is that of the header being read, not of the altered byte: a cut in the
  // data is reported at `second`. With the 4-byte end mark gone, it is the new end of the file.
  std::vector<testing::DamageCase> cases = {
      {"whole", bytes, WalkStatus::kComplete, "README.TXT LONG_FIL.TEX", "", 0},
      {"no end of archive", cut(bytes.size() - 4), kDamaged, "README.TXT LONG_FIL.TEX",
       "no end of archive", bytes.size() - 4},
      {"cut in the data", cut(bytes.size() - 100), kDamaged, "README.TXT",
       "packed size runs past the end", second},
      {"cut in the header", cut(second + 20), kDamaged, "README.TXT", "header cut short", second},
      // The byte is the member's DOS time: changed whatever it was.
      {"header CRC wrong",
       patched(second + 12, static_cast<std::uint8_t>(bytes[second + 12] ^ 0x55)), kDamaged,
       "README.TXT", "header CRC wrong", second},
      {"no header mark", patched(second, 0x61), kDamaged, "README.TXT", "no header mark", second},
      {"header size too large", patched(second + 3, 0xFF), kDamaged, "README.TXT",
       "header size wrong", second},
      {"no archive header", patched(0, 0), kDamaged, "", "no header mark", 0},
  };
  // The names stand in the same order as the header offsets.
  for (testing::DamageCase& c :
       testing::CutInEveryHeader(bytes, {headers[1], headers[2]}, {"README.TXT", "LONG_FIL.TEX"})) {
    cases.push_back(std::move(c));
  }
  testing::ExpectDamageCases(WalkArj, cases);
}

}  // namespace
}  // namespace mirnovet
