/*
 * Builds directory records and volume descriptors byte by byte in memory and checks what the ISO
 * 9660 layout code makes of them. Record is the common builder: its bytes are strung together as
 * directory data for ParseIsoDirectory, or copied into a descriptor as the root's record for
 * ReadIsoVolume. Broken input comes from changing single bytes of good data or cutting it short.
 */
#include "platform/iso9660/iso9660_layout.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace mirnovet {
namespace {

std::vector<std::uint8_t> Record(const std::string& identifier, std::uint32_t extent,
                                 std::uint32_t size, std::uint8_t flags) {
  // An identifier of even length gets a pad byte, which keeps the record's length even: "SUB"
  // gives 33 + 3 = 36 bytes, an eight-character name 33 + 8 + 1 = 42.
  std::vector<std::uint8_t> record(33 + identifier.size() + (identifier.size() % 2 == 0));
  record[0] = static_cast<std::uint8_t>(record.size());
  std::memcpy(&record[2], &extent, 4);
  std::memcpy(&record[10], &size, 4);
  record[18] = 91, record[19] = 3, record[20] = 5;
  record[25] = flags;
  record[32] = static_cast<std::uint8_t>(identifier.size());
  std::memcpy(&record[33], identifier.data(), identifier.size());
  return record;
}

TEST(Iso9660Layout, ParsesRecordsAndSkipsDotEntriesAndPadding) {
  std::vector<std::uint8_t> data;
  for (const auto& r : {Record(std::string(1, '\0'), 20, 2048, 2), Record("\1", 20, 2048, 2),
                        Record("TOOLS.ARC;1", 30, 1234, 0)}) {
    data.insert(data.end(), r.begin(), r.end());
  }
  // The three records take 34 + 34 + 44 = 112 bytes, so the walk meets a zero length at 112 and
  // has to jump to 2048 to find SUB.
  data.resize(2048);  // the rest of the block is padding
  const auto next = Record("SUB", 40, 2048, 2);
  data.insert(data.end(), next.begin(), next.end());
  std::string problem;
  const std::vector<IsoRecord> records = ParseIsoDirectory(data, 2048, problem);
  EXPECT_EQ(problem, "");
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].identifier, "TOOLS.ARC;1");
  EXPECT_EQ(records[0].extent, 30u);
  EXPECT_EQ(records[0].size, 1234u);
  EXPECT_EQ(records[1].identifier, "SUB");
  EXPECT_EQ(records[1].flags, kIsoDirectory);
}

TEST(Iso9660Layout, StopsAtARecordThatDoesNotFit) {
  struct Case {
    const char* what;
    std::size_t at;
    std::uint8_t value;
  };
  // The good record is 40 bytes long: 20 is under the minimum of 34, 200 runs past the data, and
  // 33 + 100 exceeds the record's own 40.
  const Case cases[] = {{"shorter than a record", 0, 20},
                        {"longer than the data", 0, 200},
                        {"identifier longer than the record", 32, 100}};
  for (const Case& c : cases) {
    auto data = Record("A.TXT;1", 30, 5, 0);
    data[c.at] = c.value;
    std::string problem;
    EXPECT_TRUE(ParseIsoDirectory(data, 2048, problem).empty()) << c.what;
    EXPECT_NE(problem, "") << c.what;
  }
  // A record may not run over the end of its block: 51 records of 40 bytes
  // leave 8 bytes of the first block, and the 52nd does not fit them.
  std::vector<std::uint8_t> data;
  for (int i = 0; i < 52; ++i) {
    const auto record = Record("A.TXT;1", 30, 5, 0);
    data.insert(data.end(), record.begin(), record.end());
  }
  ASSERT_EQ(Record("A.TXT;1", 30, 5, 0).size(), 40u);
  std::string problem;
  EXPECT_EQ(ParseIsoDirectory(data, 2048, problem).size(), 51u);
  EXPECT_NE(problem, "");
}

TEST(Iso9660Layout, DosNamesDropVersionAndFinalDot) {
  EXPECT_EQ(IsoDosName("TOOLS.ARC;1"), "TOOLS.ARC");
  EXPECT_EQ(IsoDosName("NOEXT.;1"), "NOEXT");
  EXPECT_EQ(IsoDosName("SUB"), "SUB");
  EXPECT_EQ(IsoDosName(";1"), "");
}

TEST(Iso9660Layout, ReadsThePrimaryDescriptorAfterOthers) {
  std::vector<std::uint8_t> image(20 * 2048);
  auto descriptor = [&](std::size_t sector, std::uint8_t type) {
    image[sector * 2048] = type;
    std::memcpy(&image[sector * 2048 + 1], "CD001", 5);
    image[sector * 2048 + 6] = 1;
  };
  descriptor(16, 0);  // a boot record first
  descriptor(17, 1);
  descriptor(18, 255);
  std::uint8_t* pvd = &image[17 * 2048];
  // Only the first 11 characters count, so "MY CD LABEL 2" is to come back without its " 2".
  std::memcpy(pvd + 40, "MY CD LABEL 2                   ", 32);
  pvd[128] = 0x00, pvd[129] = 0x08;
  const auto root = Record(std::string(1, '\0'), 19, 2048, 2);
  std::memcpy(pvd + 156, root.data(), 34);
  MemoryByteSource source(image);
  const std::optional<IsoVolume> volume = ReadIsoVolume(source);
  ASSERT_TRUE(volume);
  EXPECT_EQ(volume->label, std::optional<std::string>("MY CD LABEL"));
  EXPECT_EQ(volume->rootExtent, 19u);
  EXPECT_EQ(volume->rootSize, 2048u);
  // The second read uses the same source, so it must see this change: sector 17 is now passed over
  // and the terminator in sector 18 ends the search.
  pvd[0] = 2;  // no primary descriptor before the terminator
  EXPECT_FALSE(ReadIsoVolume(source));
  // Ends the image right after the boot record, where the primary descriptor would begin.
  MemoryByteSource cut(std::span<const std::uint8_t>(image).first(17 * 2048));
  EXPECT_FALSE(ReadIsoVolume(cut));
}

}  // namespace
}  // namespace mirnovet
