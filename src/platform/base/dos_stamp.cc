// DOS stamps hold local time in two 16-bit words, years 1980-2107.
#include "platform/base/dos_stamp.h"

namespace mirnovet {
namespace {

constexpr int kFirstYear = 1980;
constexpr int kLastYear = 2107;

bool InRange(int value, int low, int high) {
  return value >= low && value <= high;
}

}  // namespace

// The year is judged first, so a year outside the range decides the result whatever the other
// fields hold. The day is checked against 31 for every month, so 31 February is packed as given.
DosStamp MakeDosStamp(int year, int month, int day, int hour, int minute, int second) {
  // The fields passed here are all in range, so the call goes just one level deep.
  if (year < kFirstYear) return MakeDosStamp(kFirstYear, 1, 1, 0, 0, 0);
  if (year > kLastYear) return MakeDosStamp(kLastYear, 12, 31, 23, 59, 58);
  if (!InRange(month, 1, 12) || !InRange(day, 1, 31) || !InRange(hour, 0, 23) ||
      !InRange(minute, 0, 59) || !InRange(second, 0, 59)) {
    return MakeDosStamp(kFirstYear, 1, 1, 0, 0, 0);
  }
  DosStamp stamp;
  stamp.date = static_cast<std::uint16_t>(((year - kFirstYear) << 9) | (month << 5) | day);
  stamp.time = static_cast<std::uint16_t>((hour << 11) | (minute << 5) | (second / 2));
  return stamp;
}

DosStamp DosStampFromIsoRecording(std::span<const std::uint8_t, 7> recorded) {
  // The year byte reaches 1900 + 255 = 2155, which MakeDosStamp clamps to the end of 2107. The
  // seventh byte, the GMT offset, is not read.
  return MakeDosStamp(1900 + recorded[0], recorded[1], recorded[2], recorded[3], recorded[4],
                      recorded[5]);
}

DosStamp DosStampFromLocalTime(std::time_t moment) {
  std::tm fields{};
  if (localtime_r(&moment, &fields) == nullptr) return MakeDosStamp(kFirstYear, 1, 1, 0, 0, 0);
  return MakeDosStamp(fields.tm_year + 1900, fields.tm_mon + 1, fields.tm_mday, fields.tm_hour,
                      fields.tm_min, fields.tm_sec);
}

std::time_t DosStampToLocalTime(DosStamp stamp) {
  std::tm fields{};
  fields.tm_year = kFirstYear - 1900 + (stamp.date >> 9);
  // A stored month of 0 becomes -1 here and is caught by the range check below.
  fields.tm_mon = ((stamp.date >> 5) & 0x0F) - 1;
  fields.tm_mday = stamp.date & 0x1F;
  fields.tm_hour = stamp.time >> 11;
  fields.tm_min = (stamp.time >> 5) & 0x3F;
  fields.tm_sec = (stamp.time & 0x1F) * 2;
  // The bit fields can hold more than a clock or calendar does: month 15, hour 31 or second 62.
  if (!InRange(fields.tm_mon, 0, 11) || !InRange(fields.tm_mday, 1, 31) ||
      !InRange(fields.tm_hour, 0, 23) || !InRange(fields.tm_min, 0, 59) ||
      !InRange(fields.tm_sec, 0, 59)) {
    // Clears the fields already decoded, so that no stray hour or minute survives into the
    // fallback.
    fields = std::tm{};
    fields.tm_year = kFirstYear - 1900;
    fields.tm_mday = 1;
  }
  // Lets mktime work out whether daylight saving time applied at that moment.
  fields.tm_isdst = -1;
  return std::mktime(&fields);
}

}  // namespace mirnovet
