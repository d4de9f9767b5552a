#include "platform/other_archives/zip_directory.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/disk_containers.h"
#include "support/other_archive_bytes.h"
#include "support/temp_tree.h"

namespace mirnovet {
namespace {

using testing::Bytes;
using testing::ReadBytes;
using testing::TempTree;
using testing::ZipArchive;
using testing::ZipMember;

std::vector<ZipCentralEntry> Entries(ByteSource& source, ZipEntryFault& fault) {
  ByteWindow window(source);
  const ZipDirectoryPlace place = FindZipDirectory(window);
  EXPECT_EQ(place.fault, ZipDirectoryFault::kNone);
  std::vector<ZipCentralEntry> entries;
  ZipDirectoryReader reader(window, place);
  while (const ZipCentralEntry* entry = reader.Next()) entries.push_back(*entry);
  fault = reader.Fault();
  return entries;
}

// Debian's `zip -fz` writes ZIP64's records for every archive: the end
// record's offset and each entry's size and local offset held in 64-bit
// fields. Read through them, the entries are those the same files give
// zipped without ZIP64.
TEST(ZipDirectoryTest, ZipsRecordsOfZip64GiveTheEntriesOfAPlainZip) {
  const TempTree tree;
  tree.WriteFile("DISK.IMA", std::string(300000, 'd') + "end");
  tree.WriteFile("FILE_ID.DIZ", "a disk\r\n");
  const std::vector<std::string> files = {tree.At("FILE_ID.DIZ"), tree.At("DISK.IMA")};
  testing::MakeZip(tree.At("plain.zip"), files);
  testing::MakeZip64(tree.At("wide.zip"), files);
  const Bytes plainBytes = ReadBytes(tree.At("plain.zip"));
  const Bytes wideBytes = ReadBytes(tree.At("wide.zip"));
  // The end record's offset is all ones: only ZIP64's record says where.
  ASSERT_EQ(wideBytes[wideBytes.size() - 6], 0xFF);
  MemoryByteSource plain(plainBytes);
  MemoryByteSource wide(wideBytes);
  ZipEntryFault fault = ZipEntryFault::kDamaged;
  const std::vector<ZipCentralEntry> expected = Entries(plain, fault);
  EXPECT_EQ(fault, ZipEntryFault::kNone);
  const std::vector<ZipCentralEntry> got = Entries(wide, fault);
  EXPECT_EQ(fault, ZipEntryFault::kNone);
  ASSERT_EQ(got.size(), 2u);
  ASSERT_EQ(expected.size(), 2u);
  for (std::size_t i = 0; i < got.size(); ++i) {
    SCOPED_TRACE(got[i].name);
    EXPECT_EQ(got[i].name, expected[i].name);
    EXPECT_EQ(got[i].size, expected[i].size);
    EXPECT_EQ(got[i].packedSize, expected[i].packedSize);
    EXPECT_EQ(got[i].crc, expected[i].crc);
    EXPECT_EQ(got[i].method, expected[i].method);
    EXPECT_EQ(got[i].date, expected[i].date);
    EXPECT_EQ(got[i].time, expected[i].time);
    // The local offset leads to the member's own local header.
    const std::size_t local = static_cast<std::size_t>(got[i].localHeader);
    ASSERT_LT(local + 4, wideBytes.size());
    EXPECT_EQ(std::string(wideBytes.begin() + static_cast<std::ptrdiff_t>(local),
                          wideBytes.begin() + static_cast<std::ptrdiff_t>(local + 4)),
              "PK\3\4");
  }
  EXPECT_EQ(got[1].size, 300003u);
}

// Where the end records say the directory is, and where it is found.
TEST(ZipDirectoryTest, TheDirectoryIsFoundFromTheEndRecords) {
  const Bytes archive = ZipArchive({ZipMember("A.TXT", {'a'}), ZipMember("B.TXT", {'b', 'b'})});
  const std::size_t directorySize = 2 * (46 + 5);
  const std::size_t directoryStart = archive.size() - 22 - directorySize;
  const auto with = [](Bytes bytes, std::size_t at, std::uint64_t value, int count) {
    for (int i = 0; i < count; ++i) {
      bytes[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
    }
    return bytes;
  };
  const std::size_t end = archive.size() - 22;
  Bytes prefixed(1000, 'x');
  prefixed.insert(prefixed.end(), archive.begin(), archive.end());
  Bytes commented = with(archive, end + 20, 5, 2);
  for (char c : std::string("hello")) commented.push_back(static_cast<std::uint8_t>(c));
  // A signature inside the comment, whose own comment would run past the
  // end, is no end record.
  Bytes falseEnd = with(archive, end + 20, 30, 2);
  falseEnd.insert(falseEnd.end(), {'P', 'K', 5, 6});
  falseEnd.resize(falseEnd.size() + 26, 'z');
  const struct {
    const char* what;
    Bytes bytes;
    ZipDirectoryFault fault;
    std::uint64_t start;
  } cases[] = {
      {"as written", archive, ZipDirectoryFault::kNone, directoryStart},
      {"with a comment", commented, ZipDirectoryFault::kNone, directoryStart},
      {"a signature inside the comment", falseEnd, ZipDirectoryFault::kNone, directoryStart},
      {"bytes put before it", prefixed, ZipDirectoryFault::kNone, directoryStart + 1000},
      {"no end record", Bytes(archive.begin(), archive.end() - 22), ZipDirectoryFault::kNoEndRecord,
       0},
      {"begun on an earlier disk", with(archive, end + 6, 1, 2), ZipDirectoryFault::kOnEarlierDisk,
       directoryStart},
      {"larger than the file", with(archive, end + 12, 1 << 20, 4), ZipDirectoryFault::kPastTheEnd,
       directoryStart},
      {"no entry where it starts", with(archive, directoryStart, 0, 4),
       ZipDirectoryFault::kNotThere, directoryStart},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryByteSource source(c.bytes);
    ByteWindow window(source);
    const ZipDirectoryPlace place = FindZipDirectory(window);
    EXPECT_EQ(place.fault, c.fault);
    EXPECT_EQ(place.start, c.start);
    if (c.fault == ZipDirectoryFault::kNone) {
      EXPECT_EQ(place.size, directorySize);
    }
  }
}

// An entry that runs past the directory ends the reading there, at the
// entry's offset; those before it were given.
TEST(ZipDirectoryTest, ADamagedEntryEndsTheReadingAtItsOffset) {
  Bytes archive = ZipArchive({ZipMember("A.TXT", {'a'}), ZipMember("B.TXT", {'b'})});
  const std::size_t second = archive.size() - 22 - (46 + 5);
  archive[second + 28] = 200;  // its name runs past the directory
  MemoryByteSource source(archive);
  ZipEntryFault fault = ZipEntryFault::kNone;
  ByteWindow window(source);
  ZipDirectoryReader reader(window, FindZipDirectory(window));
  const ZipCentralEntry* first = reader.Next();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->name, "A.TXT");
  EXPECT_EQ(reader.Next(), nullptr);
  fault = reader.Fault();
  EXPECT_EQ(fault, ZipEntryFault::kDamaged);
  EXPECT_EQ(reader.Offset(), second);
}

// Only the fields that hold all ones are taken from the ZIP64 field, in
// the order size, packed size, offset.
TEST(ZipDirectoryTest, TheZip64FieldFillsOnlyTheFieldsThatHoldAllOnes) {
  constexpr std::uint64_t kOnes = 0xFFFFFFFF;
  Bytes extra = {0x55, 0x54, 1, 0, 'x', 1, 0, 16, 0};  // another field first
  testing::PutLittle(extra, 0x123456789, 8);
  testing::PutLittle(extra, 0x987654321, 8);
  std::uint64_t size = kOnes;
  std::uint64_t packed = 7;
  std::uint64_t offset = kOnes;
  ASSERT_TRUE(ReadZip64Extra(extra, size, packed, &offset));
  EXPECT_EQ(size, 0x123456789u);
  EXPECT_EQ(packed, 7u);
  EXPECT_EQ(offset, 0x987654321u);
  std::uint64_t all = kOnes;
  std::uint64_t three = kOnes;
  std::uint64_t more = kOnes;
  EXPECT_FALSE(ReadZip64Extra(extra, all, three, &more)) << "a field too short for three";
  EXPECT_FALSE(ReadZip64Extra(Bytes{0x55, 0x54, 0, 0}, all, three, nullptr));
}

}  // namespace
}  // namespace mirnovet
