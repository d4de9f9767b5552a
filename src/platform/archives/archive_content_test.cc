#include "platform/archives/archive_content.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "support/arc_bytes.h"
#include "support/other_archive_bytes.h"

namespace mirnovet {
namespace {

using testing::Bytes;

Bytes Concat(Bytes first, const Bytes& more) {
  testing::Append(first, more);
  return first;
}

TEST(ArchiveContent, TellsEachFormatByItsFirstBytesInTheTablesOrder) {
  // A level-0 LZH header of 26 bytes begins with ARC's 0x1A.
  testing::LzhFields lzh;
  lzh.name = "ABCD";
  const Bytes lzhWithArcMark = testing::LzhMember(lzh);
  ASSERT_EQ(lzhWithArcMark[0], 0x1A);
  testing::ZooFields zoo;
  zoo.name = "A.TXT";
  const struct {
    const char* what;
    Bytes bytes;
    std::optional<ArchiveFormat> format;
  } cases[] = {
      {"ARC", Concat(testing::Member("A.TXT", 1), testing::EndMarker()), ArchiveFormat::kArc},
      {"LZH before ARC", lzhWithArcMark, ArchiveFormat::kLzh},
      {"ZIP", testing::ZipArchive({testing::ZipMember("A.TXT")}), ArchiveFormat::kZip},
      {"ARJ", {0x60, 0xEA, 0, 0}, ArchiveFormat::kArj},
      {"ZOO", testing::ZooArchive({zoo}), ArchiveFormat::kZoo},
      {"empty", {}, std::nullopt},
      {"text", {'h', 'e', 'l', 'l', 'o'}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryByteSource source(c.bytes);
    EXPECT_EQ(IdentifyArchive(source), c.format);
  }
}

// An ARC member named like an LZH method ("-lh0-.txt") puts "-l" and "-"
// where an LZH header has its method, and a stamp of 1980 or 1981 puts a
// level of 0 to 3 where LZH keeps it: only the checks LZH's own walk makes
// tell it apart.
TEST(ArchiveContent, AnArcMemberNamedLikeAnLzhMethodIsArc) {
  for (int year : {1980, 1981}) {
    for (int month : {1, 12}) {
      SCOPED_TRACE(std::to_string(year) + "-" + std::to_string(month));
      const Bytes header = testing::Header({.name = "-lh0-.txt",
                                            .compressedSize = 5,
                                            .date = testing::DosDate(year, month, 1),
                                            .originalSize = 5});
      const Bytes bytes = Concat(Concat(header, Bytes(5, 'x')), testing::EndMarker());
      ASSERT_LE(bytes[20], 3);
      MemoryByteSource source(bytes);
      EXPECT_EQ(IdentifyArchive(source), ArchiveFormat::kArc);
    }
  }
}

}  // namespace
}  // namespace mirnovet
