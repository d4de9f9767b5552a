/*
 * Checks the ZIP reader against outside judges and against archives damaged on purpose. Archives
 * made by the zip command, or built in memory and written to disk, are listed by WalkZip and
 * compared field by field with the text zipinfo prints for the same file. Other tests cut, patch
 * or zero bytes at computed offsets and check which members are still listed and which damage is
 * reported. The fixture writes the source files afresh for each of its tests, so zip, zipinfo,
 * unzip, touch and sh must be on the machine that runs them.
 */
#include "platform/other_archives/zip_reader.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/damage_cases.h"
#include "support/listed_members.h"
#include "support/other_archive_bytes.h"
#include "support/run_command.h"
#include "support/temp_tree.h"

namespace mirnovet {
namespace {

using testing::Bytes;
using testing::DosDate;
using testing::DosTime;
using testing::KeepingSink;
using testing::KeptMember;
using testing::ReadBytes;
using testing::RunCommand;
using testing::TempTree;
using testing::WriteBytes;
using testing::ZipArchive;
using testing::ZipFields;
using testing::ZipMember;

// One member as zipinfo -v shows it, its fields in the listing's terms.
struct ZipinfoMember {
  std::string path;
  // Holds zipinfo's own wording, such as "none (stored)", until ListingMethod turns it into the
  // reader's name.
  std::string method;
  std::uint64_t originalSize = 0;
  std::uint64_t compressedSize = 0;
  std::string stamp;  // "MM-DD-YY HH:MM:SS" from "(DOS date/time)"
  std::uint32_t crc = 0;
  std::uint64_t localOffset = 0;
  std::uint32_t attributes = 0;  // the Unix mode in the high 16 bits, DOS's in the low byte
};

// Takes the text after the first colon only, so a time such as 12:37:06 in the value stays whole.
// Callers pass lines whose label, colon included, has already matched; a value of nothing but
// spaces comes back empty.
std::string Value(const std::string& line) {
  const std::size_t colon = line.find(':');
  std::string value = line.substr(colon + 1);
  value.erase(0, value.find_first_not_of(' '));
  return value;
}

// "2026 Dec 25 12:37:06" as the listing writes it: "12-25-26 12:37:06".
std::string DosStampText(const std::string& zipinfoStamp) {
  static const std::map<std::string, int> kMonths = {
      {"Jan", 1}, {"Feb", 2}, {"Mar", 3}, {"Apr", 4},  {"May", 5},  {"Jun", 6},
      {"Jul", 7}, {"Aug", 8}, {"Sep", 9}, {"Oct", 10}, {"Nov", 11}, {"Dec", 12}};
  std::istringstream in(zipinfoStamp);
  int year = 0, day = 0;
  std::string month, time;
  in >> year >> month >> day >> time;
  char text[32];
  // The year keeps two digits, so 1980 gives 80 and 2107 gives 07. A month that is not in the
  // table makes at() throw, which fails the test rather than giving a wrong stamp.
  std::snprintf(text, sizeof text, "%02d-%02d-%02d %s", kMonths.at(month), day, year % 100,
                time.c_str());
  return text;
}

// Parses zipinfo's text as a small state machine: an entry heading starts a new member, the next
// indented line is its path, and labelled lines after it fill in the other fields. Lines with
// labels not matched here are passed over.
std::vector<ZipinfoMember> ListWithZipinfo(const std::string& archive) {
  const auto result = RunCommand({"zipinfo", "-v", archive}, {"TZ=UTC"});
  std::vector<ZipinfoMember> members;
  std::istringstream in(result.output);
  std::string line;
  bool nameNext = false;
  while (std::getline(in, line)) {
    if (line.starts_with("Central directory entry #")) {
      members.emplace_back();
      std::getline(in, line);  // the rule
      std::getline(in, line);  // blank
      nameNext = true;
      continue;
    }
    // The text before the first entry describes the archive as a whole; it has no member to go to,
    // and back() must not be called on an empty vector.
    if (members.empty()) continue;
    ZipinfoMember& m = members.back();
    // This note can stand between the heading and the path, indented as the path is, so it has to
    // be tested first or it would be taken for the path. nameNext stays set for the line that
    // follows the blank.
    if (nameNext && line.starts_with("  There are an extra ")) {
      std::getline(in, line);  // blank
    } else if (nameNext && line.starts_with("  ")) {
      // Only the two columns of indentation are dropped, so a path that itself begins with a space
      // keeps it.
      m.path = line.substr(2);
      nameNext = false;
    } else if (line.starts_with("  compression method:")) {
      m.method = Value(line);
    } else if (line.starts_with("  file last modified on (DOS date/time):")) {
      m.stamp = DosStampText(Value(line));
    } else if (line.starts_with("  32-bit CRC value (hex):")) {
      m.crc = static_cast<std::uint32_t>(std::stoul(Value(line), nullptr, 16));
    } else if (line.starts_with("  offset of local header from start of archive:")) {
      m.localOffset = std::stoull(Value(line));
    } else if (line.starts_with("  Unix file attributes (")) {
      // The value stands inside the label's parentheses, not after the colon: 24 is the length of
      // the matched prefix, and stoul stops at the first character that is no octal digit. Mode
      // 100644 is 0x81A4 and becomes 0x81A40000, leaving the low half free for the DOS byte.
      m.attributes |= static_cast<std::uint32_t>(std::stoul(line.substr(24), nullptr, 8)) << 16;
    } else if (line.starts_with("  MS-DOS file attributes (")) {
      m.attributes |= static_cast<std::uint32_t>(std::stoul(line.substr(26), nullptr, 16));
    } else if (line.starts_with("  compressed size:")) {
      // The two leading spaces in the prefix keep this branch from matching the "uncompressed
      // size" line.
      m.compressedSize = std::stoull(Value(line));
    } else if (line.starts_with("  uncompressed size:")) {
      m.originalSize = std::stoull(Value(line));
    }
  }
  return members;
}

std::string ListingMethod(const std::string& zipinfoMethod) {
  if (zipinfoMethod == "none (stored)") return "Stored";
  if (zipinfoMethod == "deflated") return "Deflated";
  // An unmapped method is passed on in zipinfo's words, so that the comparison fails showing both
  // texts.
  return zipinfoMethod;
}

// Every field of every member against zipinfo's, in zipinfo's order;
// `names` gives the 8.3 name of each stored path that is a member, and a
// path that it does not name (a directory, a volume label) is none.
void ExpectAsZipinfo(const std::string& archive, const std::map<std::string, std::string>& names) {
  SCOPED_TRACE(archive);
  KeepingSink sink;
  const ArchiveWalkResult result = testing::WalkBytes(WalkZip, ReadBytes(archive), sink);
  EXPECT_EQ(result.status, WalkStatus::kComplete) << result.damage;
  std::vector<ZipinfoMember> expected;
  for (const ZipinfoMember& m : ListWithZipinfo(archive)) {
    if (names.contains(m.path)) expected.push_back(m);
  }
  // A path in `names` that zipinfo did not print, or a zipinfo that printed nothing, stops the
  // test here instead of quietly leaving fewer members to compare. The next check makes indexing
  // both lists by `i` valid.
  ASSERT_EQ(expected.size(), names.size());
  ASSERT_EQ(sink.members.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(expected[i].path);
    const KeptMember& got = sink.members[i];
    EXPECT_EQ(got.name, names.at(expected[i].path));
    EXPECT_EQ(got.method, ListingMethod(expected[i].method));
    EXPECT_EQ(got.originalSize, expected[i].originalSize);
    EXPECT_EQ(got.compressedSize, expected[i].compressedSize);
    EXPECT_EQ(got.Stamp(), expected[i].stamp);
    EXPECT_EQ(got.crc, expected[i].crc);
    EXPECT_EQ(got.crcWidth, CrcWidth::k32);
    // What decoding and the collection's database take from the member.
    EXPECT_EQ(got.storedName, expected[i].path);
    EXPECT_EQ(got.headerOffset, expected[i].localOffset);
    EXPECT_EQ(got.dataOffset, kDataOffsetUnknown);  // the local header was not read
    EXPECT_EQ(got.attributes, expected[i].attributes);
  }
}

void Zip(const TempTree& tree, const std::vector<std::string>& arguments) {
  std::vector<std::string> argv = {"zip", "-q"};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  // The shell takes the word after its script as $0, here the directory to enter, and "--" as $1,
  // which shift drops; "$@" is then the zip command itself. Running inside that directory makes
  // zip store paths relative to it, and exec makes zip's exit status the one checked below.
  std::vector<std::string> command = {"sh", "-c", "cd \"$0\" && shift && exec \"$@\"",
                                      tree.At("files"), "--"};
  command.insert(command.end(), argv.begin(), argv.end());
  const auto made = RunCommand(command, {"TZ=UTC"});
  ASSERT_EQ(made.exitStatus, 0) << made.error;
}

class ZipReaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tree_.WriteFile("files/readme.txt", "hello hello hello hello hello hello\n");
    tree_.WriteFile("files/empty", "");
    std::string text;
    // The 2,000 lines come to 50,890 bytes of repetitive text, so the packed and original sizes
    // differ widely and a mix-up of the two would show.
    for (int i = 0; i < 2000; ++i) text += std::to_string(i) + " lines of a long file\n";
    tree_.WriteFile("files/source/long_filename.text", text);
    tree_.WriteFile("files/source/.profile", "umask 022\n");
    tree_.WriteFile("files/a.b.c.d", "dots\n");
    Touch("files/readme.txt", "1980-01-01 00:00:00");
    // The first and last stamps a DOS date can hold: the year is seven bits counted from 1980, so
    // it ends at 2107, and seconds go in steps of two, so they end at 58.
    Touch("files/empty", "2107-12-31 23:59:58");
    // An odd second cannot be held in a DOS time. The expected stamp is read from zipinfo, so the
    // test does not depend on how zip rounds it.
    Touch("files/source/long_filename.text", "1999-12-31 23:59:59");
  }
  void Touch(const std::string& relative, const std::string& utc) {
    // The same time zone is given to touch and to zip, as DOS stamps are local time without a
    // zone; otherwise the stored stamps would depend on the machine.
    ASSERT_EQ(RunCommand({"touch", "-d", utc, tree_.At(relative)}, {"TZ=UTC"}).exitStatus, 0);
  }
  TempTree tree_;
};

TEST_F(ZipReaderTest, ListsRealArchivesAsZipinfoDoes) {
  // With -r, zip also stores an entry "source/" for the directory. It is absent from the names
  // below, so the test fails if the reader hands it over as a member.
  Zip(tree_, {"-r", tree_.At("all.zip"), "readme.txt", "empty", "source", "a.b.c.d"});
  ExpectAsZipinfo(tree_.At("all.zip"), {{"readme.txt", "README.TXT"},
                                        {"empty", "EMPTY"},
                                        {"source/long_filename.text", "LONG_FIL.TEX"},
                                        {"source/.profile", "_.PRO"},
                                        {"a.b.c.d", "A.B"}});
  // Without extra fields and stored, from a pipe (sizes in data descriptors).
  Zip(tree_, {"-X", "-0", tree_.At("plain.zip"), "readme.txt"});
  ExpectAsZipinfo(tree_.At("plain.zip"), {{"readme.txt", "README.TXT"}});
  // Encrypted: the headers are plain, the packed size holds the
  // encryption header.
  Zip(tree_, {"-P", "secret", tree_.At("locked.zip"), "readme.txt", "source/long_filename.text"});
  ExpectAsZipinfo(tree_.At("locked.zip"),
                  {{"readme.txt", "README.TXT"}, {"source/long_filename.text", "LONG_FIL.TEX"}});
}

TEST_F(ZipReaderTest, ListsWhatTheLocalHeadersHoldWithoutTheDirectory) {
  Zip(tree_, {"-r", tree_.At("all.zip"), "readme.txt", "empty", "source"});
  const Bytes whole = ReadBytes(tree_.At("all.zip"));
  std::size_t directory = 0;
  for (std::size_t i = 0; i + 4 <= whole.size(); ++i) {
    if (whole[i] == 'P' && whole[i + 1] == 'K' && whole[i + 2] == 1 && whole[i + 3] == 2) {
      directory = i;
      break;
    }
  }
  ASSERT_GT(directory, 0u);
  KeepingSink sink;
  // Without the directory, the local walk goes from header to header and ends exactly at the end
  // of the bytes. WalkLocal finds nothing wrong with that; it is Run that turns the complete
  // result into the damage expected here.
  const ArchiveWalkResult result = testing::WalkBytes(
      WalkZip, Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(directory)), sink);
  EXPECT_EQ(result.status, WalkStatus::kDamaged);
  EXPECT_EQ(result.damage, "no central directory");
  // Field for field what the directory says.
  KeepingSink full;
  testing::WalkBytes(WalkZip, whole, full);
  ASSERT_EQ(sink.Names(), full.Names());
  // readme.txt, empty and the two files under source; the entry for the directory itself is not
  // counted.
  EXPECT_EQ(full.members.size(), 4u);
  for (std::size_t i = 0; i < full.members.size(); ++i) {
    EXPECT_EQ(sink.members[i].originalSize, full.members[i].originalSize);
    EXPECT_EQ(sink.members[i].compressedSize, full.members[i].compressedSize);
    EXPECT_EQ(sink.members[i].crc, full.members[i].crc);
    EXPECT_EQ(sink.members[i].Stamp(), full.members[i].Stamp());
    EXPECT_EQ(sink.members[i].storedName, full.members[i].storedName);
    EXPECT_EQ(sink.members[i].headerOffset, full.members[i].headerOffset);
    // The local header read, its data's place is known: after its name and
    // extra field.
    const std::uint64_t header = sink.members[i].headerOffset;
    // Both lengths are read from the local header, little-endian, because its extra field need not
    // be as long as the one in the central directory.
    const std::uint64_t name = whole[header + 26] | (whole[header + 27] << 8);
    const std::uint64_t extra = whole[header + 28] | (whole[header + 29] << 8);
    EXPECT_EQ(sink.members[i].dataOffset, header + 30 + name + extra);
  }
}

TEST_F(ZipReaderTest, ListsTheDiskOfASpannedArchiveThatHoldsTheDirectory) {
  std::string noise;
  std::uint32_t x = 12345;
  for (int i = 0; i < 150000; ++i) {
    // A generator with a fixed seed gives the same bytes on every run, its arithmetic wrapping
    // modulo 2^32. The top byte is kept because the low bits of such a generator repeat after
    // short periods. Deflate gains nothing on this noise, so 150,000 bytes fill two 64 KiB pieces
    // and run into a third.
    x = x * 1103515245u + 12345u;
    noise.push_back(static_cast<char>(x >> 24));
  }
  tree_.WriteFile("files/noise.bin", noise);
  Zip(tree_, {"-s", "64k", tree_.At("span.zip"), "noise.bin", "readme.txt"});
  // noise.bin begins on the first piece, yet it is listed from the last one: WalkZip takes entries
  // of every disk, unlike WalkZipLastDisk.
  ExpectAsZipinfo(tree_.At("span.zip"), {{"noise.bin", "NOISE.BIN"}, {"readme.txt", "README.TXT"}});
  // The first disk: its one header is whole, its data goes on on the next.
  KeepingSink sink;
  const ArchiveWalkResult result =
      testing::WalkBytes(WalkZip, ReadBytes(tree_.At("span.z01")), sink);
  // The piece begins with the spanning marker, so a member whose data does not end here is handed
  // over as a first piece and is no damage. In an archive without the marker the same cut would
  // be.
  EXPECT_EQ(result.status, WalkStatus::kComplete);
  EXPECT_EQ(sink.Names(), "NOISE.BIN");
  const Bytes firstBytes = ReadBytes(tree_.At("span.z01"));
  MemoryByteSource first(firstBytes);
  EXPECT_TRUE(LooksLikeZip(first));
}

TEST_F(ZipReaderTest, ReadsZip64SizesAndStampsAtTheLimitsAsZipinfoDoes) {
  const Bytes data = {'d', 'a', 't', 'a'};
  // The sizes lie on both sides of the 32-bit limit: 0x100000005 is 4 GiB and 5 bytes and needs
  // ZIP64, while 0xFFFFFFFE is the largest value before 0xFFFFFFFF, which sends the reader to the
  // ZIP64 field. Four bytes of data are enough, as nothing is decompressed.
  std::vector<ZipFields> members = {
      ZipMember("huge/FOUR_GIB.DAT", data, 0x100000005ull),
      ZipMember("JUSTUNDER.DAT", data, 0xFFFFFFFEull),
      ZipMember("EARLIEST.TXT", data),
      ZipMember("LATEST.TXT", data),
      ZipMember("WIDE.DAT", data),
      ZipMember("SUBDIR/"),
      ZipMember("DISK_ONE"),  // a volume label
  };
  members[2].date = DosDate(1980, 1, 1);
  members[2].time = DosTime(0, 0, 0);
  members[3].date = DosDate(2107, 12, 31);
  members[3].time = DosTime(23, 59, 58);
  members[4].zip64 = true;
  members[5].attributes = 0x10;
  // This name has no trailing slash, so only the label attribute keeps it out of the listing;
  // SUBDIR/ would be left out for its slash alone.
  members[6].attributes = 0x08;
  const Bytes bytes = ZipArchive(members);
  WriteBytes(tree_.At("zip64.zip"), bytes);
  ExpectAsZipinfo(tree_.At("zip64.zip"), {{"huge/FOUR_GIB.DAT", "FOUR_GIB.DAT"},
                                          {"JUSTUNDER.DAT", "JUSTUNDE.DAT"},
                                          {"EARLIEST.TXT", "EARLIEST.TXT"},
                                          {"LATEST.TXT", "LATEST.TXT"},
                                          {"WIDE.DAT", "WIDE.DAT"}});
  // SUBDIR/ and the label DISK_ONE are no members.
}

// The count of files in `unzip -l`'s last line: "  size  32 files".
std::size_t UnzipCount(const std::string& path) {
  const auto listed = RunCommand({"unzip", "-l", path});
  std::istringstream lines(listed.output);
  std::string line, last;
  while (std::getline(lines, line)) {
    if (!line.empty()) last = line;
  }
  std::istringstream words(last);
  std::uint64_t size = 0;
  std::size_t files = 0;
  // When the last line does not begin with two numbers, or there is no output at all, `files`
  // stays 0 and the caller's check of the count fails.
  words >> size >> files;
  return files;
}

// Where a directory and its end record disagree, every member is still
// listed, from the local headers, and the damage named.
TEST_F(ZipReaderTest, ADirectoryThatDisagreesWithItsEndRecordIsNotTakenAsWhole) {
  for (int i = 0; i < 32; ++i) tree_.WriteFile("files/m" + std::to_string(i), std::string(i, 'm'));
  std::vector<std::string> arguments = {tree_.At("many.zip")};
  for (int i = 0; i < 32; ++i) arguments.push_back("m" + std::to_string(i));
  Zip(tree_, arguments);
  const Bytes whole = ReadBytes(tree_.At("many.zip"));
  const std::size_t members = UnzipCount(tree_.At("many.zip"));
  ASSERT_EQ(members, 32u);
  const std::size_t end = whole.size() - 22;  // zip writes no comment
  ASSERT_EQ(whole[end], 'P');
  ASSERT_EQ(whole[end + 3], 6);
  // The length of the first five central entries.
  std::size_t fiveEntries = 0;
  const std::size_t directory = whole[end + 16] | whole[end + 17] << 8 | whole[end + 18] << 16;
  for (int i = 0; i < 5; ++i) {
    const std::size_t at = directory + fiveEntries;
    // A central entry is 46 fixed bytes followed by name, extra field and comment, whose lengths
    // stand at 28, 30 and 32. All three are added, or the next entry would be looked for in the
    // wrong place.
    fiveEntries += 46 + (whole[at + 28] | whole[at + 29] << 8) +
                   (whole[at + 30] | whole[at + 31] << 8) + (whole[at + 32] | whole[at + 33] << 8);
  }
  // Gives a copy of the archive with `length` bytes of its end record, starting at `from`,
  // replaced by `value` in little-endian order. Bytes past the eighth are set to zero without a
  // shift, as shifting a 64-bit value by 64 or more is undefined.
  const auto withEnd = [&](std::size_t from, std::size_t length, std::uint64_t value) {
    Bytes bytes = whole;
    for (std::size_t i = 0; i < length; ++i) {
      bytes[end + from + i] = static_cast<std::uint8_t>(i < 8 ? (value >> (8 * i)) & 0xFF : 0);
    }
    return bytes;
  };
  // Offsets into the end record: 8 and 10 hold the two entry counts, 12 the directory's size and
  // 16 its start. The value 5 | 5 << 16 therefore writes the bytes 05 00 05 00, setting both
  // counts to five.
  const struct {
    const char* what;
    Bytes bytes;
    std::string damage;
  } cases[] = {
      {"a size that covers five entries", withEnd(12, 4, fiveEntries),
       "central directory ends before its end record"},
      {"an end record zeroed but for its signature", withEnd(4, 18, 0),
       "central directory ends before its end record"},
      {"a count of five entries", withEnd(8, 4, 5 | 5 << 16),
       "central directory lacks entries its end record counts"},
      {"no end record", Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(end)),
       "no central directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    KeepingSink sink;
    const ArchiveWalkResult result = testing::WalkBytes(WalkZip, c.bytes, sink);
    // Guards against losing members and against listing them twice. With the size cut to five
    // entries, the walk resumes after the fifth member's data and finds the other 27. With the
    // count cut, all 32 come from the directory, and the local walk stops at once at the central
    // signature.
    EXPECT_EQ(sink.members.size(), members);
    EXPECT_EQ(result.status, WalkStatus::kDamaged);
    EXPECT_EQ(result.damage, c.damage);
  }
}

TEST(ZipReader, DamageListsTheMembersBeforeIt) {
  const Bytes data(40, 'x');
  const Bytes archive = ZipArchive(
      {ZipMember("ONE.TXT", data), ZipMember("TWO.TXT", data), ZipMember("THREE.TXT", data)});
  // One member takes 77 bytes, so the second starts at 77, the third at 154 and the directory at
  // 233; its second entry is at 286. The expected damage offsets follow from these, so a change to
  // the names or data must be carried through here.
  const std::size_t local = 30 + 7 + 40;        // one local header with its name and data
  const std::size_t directory = 3 * local + 2;  // THREE.TXT is two bytes longer
  const std::size_t entry = 46 + 7;
  auto patched = [&](std::size_t at, std::uint8_t value) {
    return testing::Patched(archive, at, value);
  };
  auto cut = [&](std::size_t length) { return testing::Cut(archive, length); };
  std::vector<testing::DamageCase> cases = {
      {"whole", archive, WalkStatus::kComplete, "ONE.TXT TWO.TXT THREE.TXT", std::nullopt,
       std::nullopt},
      {"a count of entries that disagrees with the directory", patched(archive.size() - 22 + 10, 1),
       WalkStatus::kDamaged, "ONE.TXT TWO.TXT THREE.TXT",
       "central directory lacks entries its end record counts", archive.size() - 22},
      {"second directory entry broken: the rest from the local headers",
       patched(directory + entry, 'X'), WalkStatus::kDamaged, "ONE.TXT TWO.TXT THREE.TXT",
       std::nullopt, directory + entry},
      {"first directory entry broken", patched(directory, 'X'), WalkStatus::kDamaged,
       "ONE.TXT TWO.TXT THREE.TXT", std::nullopt, directory},
      {"cut in the second member's data", cut(local + 50), WalkStatus::kDamaged, "ONE.TXT",
       std::nullopt, local},
      {"cut in the second member's header", cut(local + 10), WalkStatus::kDamaged, "ONE.TXT",
       std::nullopt, local},
      {"a directory and its local header both broken",
       [&] {
         Bytes bytes = patched(directory + entry, 'X');
         // The directory gives ONE.TXT and the walk resumes at 77, where no local header is found
         // any more. That later damage replaces the directory's, so 77 is expected rather than
         // 286.
         bytes[local] = 'X';
         return bytes;
       }(),
       WalkStatus::kDamaged, "ONE.TXT", std::nullopt, local},
      {"only the end record", Bytes(archive.end() - 22, archive.end()), WalkStatus::kDamaged, "",
       std::nullopt, std::nullopt},
      {"a data descriptor cut short after the last member",
       [&] {
         Bytes bytes = cut(local);
         bytes[6] |= 8;  // sizes in a descriptor too
         // The header still holds a packed size of 40, so the data's end is computed as 77 and not
         // searched for. Only 8 of the descriptor's 16 bytes are there, so it is not skipped, and
         // its signature is met where a local header should be.
         testing::Append(bytes, {0x50, 0x4B, 7, 8, 1, 2, 3, 4});
         return bytes;
       }(),
       WalkStatus::kDamaged, "ONE.TXT", std::nullopt, local},
  };
  for (testing::DamageCase& c : testing::CutInEveryHeader(archive, {0, local, 2 * local},
                                                          {"ONE.TXT", "TWO.TXT", "THREE.TXT"})) {
    cases.push_back(std::move(c));
  }
  testing::ExpectDamageCases(WalkZip, cases);
}

TEST(ZipReader, ACountOfEntriesWrappedAt65536AsBeforeZip64IsNoDamage) {
  std::vector<ZipFields> members;
  for (int i = 0; i < 65536 + 3; ++i) members.push_back(ZipMember("F" + std::to_string(i)));
  const Bytes bytes = ZipArchive(members);
  ASSERT_EQ(bytes[bytes.size() - 22 + 10], 3);  // the count as written: 65,539 modulo 65,536
  KeepingSink sink;
  EXPECT_EQ(testing::WalkBytes(WalkZip, bytes, sink).status, WalkStatus::kComplete);
  // All 65,539 members must arrive: the count of 3 is only compared modulo 65,536 once the
  // directory has been read, and does not limit the reading.
  EXPECT_EQ(sink.members.size(), members.size());
}

TEST(ZipReader, AnEmptyArchiveHasNoMembers) {
  const Bytes bytes = ZipArchive({});
  MemoryByteSource source(bytes);
  // The archive is a lone end record, which is accepted by its signature and its full 22 bytes.
  // Its directory is empty and ends where the record begins, with zero entries counted and read,
  // so the walk is complete.
  EXPECT_TRUE(LooksLikeZip(source));
  KeepingSink sink;
  EXPECT_EQ(testing::WalkBytes(WalkZip, bytes, sink).status, WalkStatus::kComplete);
  EXPECT_TRUE(sink.members.empty());
}

}  // namespace
}  // namespace mirnovet
