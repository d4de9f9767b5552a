/*
 * Checks the packing of fields into a DosStamp, the reading of an ISO 9660 recording, and the way
 * through time_t and back. The first test spells out its expected words as shifts; the ISO test
 * then uses MakeDosStamp for its own. The time_t test goes both ways in the machine's own time
 * zone, so it compares fields rather than a fixed moment.
 */
#include "platform/base/dos_stamp.h"

#include <gtest/gtest.h>

namespace mirnovet {
namespace {

TEST(DosStamp, PacksFieldsAndClampsToWhatDosHolds) {
  struct Case {
    int year, month, day, hour, minute, second;
    std::uint16_t date, time;
  };
  // 1991 is stored as 11, and seconds 22 and 23 both as 11. The year 2108 ends up as 127, 12 and
  // 31, with 29 standing for second 58.
  const Case cases[] = {
      {1991, 3, 5, 14, 7, 22, (11 << 9) | (3 << 5) | 5, (14 << 11) | (7 << 5) | 11},
      {1991, 3, 5, 14, 7, 23, (11 << 9) | (3 << 5) | 5, (14 << 11) | (7 << 5) | 11},  // odd second
      {1980, 1, 1, 0, 0, 0, (1 << 5) | 1, 0},
      {1979, 12, 31, 23, 59, 59, (1 << 5) | 1, 0},                                      // too early
      {2108, 1, 1, 0, 0, 0, (127 << 9) | (12 << 5) | 31, (23 << 11) | (59 << 5) | 29},  // too late
      {1995, 13, 1, 0, 0, 0, (1 << 5) | 1, 0},  // no month 13
      {1995, 1, 1, 24, 0, 0, (1 << 5) | 1, 0},  // no hour 24
  };
  for (const Case& c : cases) {
    const DosStamp stamp = MakeDosStamp(c.year, c.month, c.day, c.hour, c.minute, c.second);
    EXPECT_EQ(stamp.date, c.date) << c.year << "-" << c.month;
    EXPECT_EQ(stamp.time, c.time) << c.year << "-" << c.month;
  }
}

TEST(DosStamp, IsoRecordingKeepsTheFieldsAsRecorded) {
  // 1994-06-15 20:05:10 recorded at GMT+2 (8 quarter hours): not shifted.
  const std::uint8_t recorded[7] = {94, 6, 15, 20, 5, 10, 8};
  const DosStamp stamp = DosStampFromIsoRecording(recorded);
  EXPECT_EQ(stamp.date, MakeDosStamp(1994, 6, 15, 0, 0, 0).date);
  EXPECT_EQ(stamp.time, MakeDosStamp(1994, 6, 15, 20, 5, 10).time);
}

TEST(DosStamp, LocalTimeGivesTheFieldsBack) {
  // The second is even because an odd one would lose its last bit in the stamp.
  const DosStamp stamp = MakeDosStamp(2009, 11, 30, 23, 59, 58);
  const std::time_t moment = DosStampToLocalTime(stamp);
  std::tm fields{};
  localtime_r(&moment, &fields);
  // std::tm counts years from 1900 and months from 0, so 2009 is 109 and November is 10.
  EXPECT_EQ(fields.tm_year, 109);
  EXPECT_EQ(fields.tm_mon, 10);
  EXPECT_EQ(fields.tm_mday, 30);
  EXPECT_EQ(fields.tm_hour, 23);
  EXPECT_EQ(fields.tm_min, 59);
  EXPECT_EQ(fields.tm_sec, 58);
  std::tm invalid{};
  // A stamp of zeros names month 0 and day 0, neither of which exists.
  const std::time_t fallback = DosStampToLocalTime(DosStamp{0, 0});
  localtime_r(&fallback, &invalid);
  EXPECT_EQ(invalid.tm_year, 80);
  EXPECT_EQ(invalid.tm_mday, 1);
}

}  // namespace
}  // namespace mirnovet
