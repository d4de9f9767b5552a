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

}  // namespace
}  // namespace mirnovet
