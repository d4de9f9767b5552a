#include "platform/cd_dumps/cue_sheet.h"

#include <gtest/gtest.h>

namespace mirnovet {
namespace {

TEST(CueSheetTest, TheFirstDataTrackAndWhereItStarts) {
  const struct {
    const char* sheet;
    const char* file;
    const char* mode;
    std::uint64_t start;
  } cases[] = {
      {"FILE \"GAMES.BIN\" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n", "GAMES.BIN",
       "MODE1/2352", 0},
      // Lower case, a byte-order mark, REM lines, a pregap in the file.
      {"\xEF\xBB\xBFREM made by hand\r\nfile \"My Disc.bin\" binary\r\n track 01 mode2/2352\r\n"
       "  index 00 00:00:00\r\n  index 01 00:02:00\r\n",
       "My Disc.bin", "MODE2/2352", 150},
      // Audio first: the data track is the second, in a file of its own.
      {"FILE \"A.BIN\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nFILE \"B.BIN\" BINARY\n"
       "TRACK 02 MODE1/2048\nINDEX 01 00:00:00\n",
       "B.BIN", "MODE1/2048", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sheet);
    std::string problem;
    const std::optional<CueDataTrack> track = ParseCueSheet(c.sheet, problem);
    ASSERT_TRUE(track) << problem;
    EXPECT_EQ(track->file, c.file);
    EXPECT_EQ(track->mode, c.mode);
    EXPECT_EQ(track->startSector, c.start);
  }
  std::string problem;
  EXPECT_FALSE(
      ParseCueSheet("FILE \"A.BIN\" BINARY\nTRACK 01 MODE1/2352\nINDEX 01 1:99:00\n", problem));
  EXPECT_FALSE(ParseCueSheet("FILE \"A.BIN\" BINARY\nTRACK 01 MODE1/2352\n", problem));
  EXPECT_NE(problem, "");
}

}  // namespace
}  // namespace mirnovet
