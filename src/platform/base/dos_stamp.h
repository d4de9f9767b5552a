// DOS date and time stamps: ISO 9660 recording times turned into them, and
// them turned into this machine's time for code that works in time_t.
#pragma once

#include <cstdint>
#include <ctime>
#include <span>

namespace mirnovet {

struct DosStamp {
  std::uint16_t date = 0;  // bits 15-9 year - 1980, 8-5 month, 4-0 day
  std::uint16_t time = 0;  // bits 15-11 hour, 10-5 minute, 4-0 seconds / 2
};

// The stamp of the fields given, seconds rounded down to even. A date before
// 1980 becomes 1-01-1980 0:00:00 and one after 2107 12-31-2107 23:59:58, the
// ends of what DOS can hold; a field out of range makes the date 1-01-1980.
DosStamp MakeDosStamp(int year, int month, int day, int hour, int minute, int second);

// An ISO 9660 directory record's recording time (7 bytes: years since 1900,
// month, day, hour, minute, second, offset from GMT in quarter hours) as the
// stamp DOS showed: the fields as recorded, the GMT offset not applied.
DosStamp DosStampFromIsoRecording(std::span<const std::uint8_t, 7> recorded);

// The stamp DOS gave a moment: its fields in this machine's local time, as
// an extractor on DOS showed a Unix time stored in an archive.
DosStamp DosStampFromLocalTime(std::time_t moment);

// The moment that a DOS stamp names in this machine's time zone, so that
// localtime() gives its fields back. Invalid fields count as 1-01-1980.
std::time_t DosStampToLocalTime(DosStamp stamp);

}  // namespace mirnovet
