// Formats the fixed-column lines of the "pkarc v" verbose listing by hand:
// the listing of a large archive is made of hundreds of thousands of them.
#include "platform/archives/arc_listing_format.h"

#include <algorithm>
#include <array>
#include <limits>

namespace mirnovet {
namespace {

// 0-based starts and widths of the member line's fields.
constexpr std::size_t kNameStart = 0, kNameWidth = 12;
constexpr std::size_t kOriginalStart = 12, kOriginalWidth = 9;
constexpr std::size_t kMethodStart = 23, kMethodWidth = 10;
constexpr std::size_t kCompressedStart = 33, kCompressedWidth = 7;
constexpr std::size_t kSavingsStart = 43, kSavingsWidth = 4;
constexpr std::size_t kPercentColumn = 47;
constexpr std::size_t kDateStart = 50;
constexpr std::size_t kTimeStart = 60;
constexpr std::size_t kCrcStart = 70;
// One past the '%' column, so the totals line ends with the percent sign.
constexpr std::size_t kTotalsLength = 48;
constexpr std::size_t kTotalWordWidth = 5;  // "Total"

using Line = std::array<char, kMemberLineLength>;

// Whether `value` has at most `digits` decimal digits (0 has one).
bool FitsInDigits(std::uint64_t value, std::size_t digits) {
  // Holds 10^0 to 10^19. The multiplication after the last entry wraps, which unsigned arithmetic
  // allows, and its result is not used.
  constexpr std::array<std::uint64_t, 20> kPowersOfTen = [] {
    std::array<std::uint64_t, 20> powers{};
    std::uint64_t power = 1;
    for (std::uint64_t& entry : powers) {
      entry = power;
      power *= 10;
    }
    return powers;
  }();
  // Without this the comparison would be value < 1, and 0 would pass as fitting in no digits
  // though it is written with one.
  if (digits == 0) return false;
  return digits >= kPowersOfTen.size() || value < kPowersOfTen[digits];
}

// Right-aligns `magnitude` (with `sign` and `suffix` when not NUL) in `field`.
void WriteRight(std::span<char> field, std::uint64_t magnitude, char sign, char suffix) {
  std::fill(field.begin(), field.end(), ' ');
  // Moves left from the field's end, since the digits come out lowest first; the loop runs at
  // least once, so 0 is written as '0'. Nothing here checks bounds: the caller must have made sure
  // that digits, sign and suffix fit.
  std::size_t at = field.size();
  if (suffix != '\0') field[--at] = suffix;
  do {
    field[--at] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (sign != '\0') field[--at] = sign;
}

void WriteScaled(std::span<char> field, std::uint64_t magnitude, char sign) {
  const std::size_t signWidth = sign == '\0' ? 0 : 1;
  if (field.size() >= signWidth && FitsInDigits(magnitude, field.size() - signWidth)) {
    WriteRight(field, magnitude, sign, '\0');
    return;
  }
  for (char suffix : std::string_view("kMGTPE")) {
    magnitude /= 1024;
    if (field.size() >= signWidth + 1 && FitsInDigits(magnitude, field.size() - signWidth - 1)) {
      // Units are cut toward zero, but a value that is not zero never reads
      // as 0: less than one unit shows as one (-1000 is "-1k", not "-0k").
      WriteRight(field, std::max<std::uint64_t>(magnitude, 1), sign, suffix);
      return;
    }
  }
  WriteRight(field, magnitude, sign, 'E');  // unreachable for fields of 3 or more
}

void WriteTwoDigits(char* at, unsigned value) {
  at[0] = static_cast<char>('0' + value / 10 % 10);
  at[1] = static_cast<char>('0' + value % 10);
}

// MM-DD-YY straight from the stored bits, out-of-range values included.
void WriteDate(char* at, std::uint16_t dosDate) {
  // 0x1665 gives month 3, day 5 and year 1980 + 11, shown as 03-05-91.
  WriteTwoDigits(at, (dosDate >> 5) & 0x0F);
  at[2] = '-';
  WriteTwoDigits(at + 3, dosDate & 0x1F);
  at[5] = '-';
  // The stored year counts from 1980 and can reach 2107; the remainder keeps two digits, so 2000
  // is shown as 00.
  WriteTwoDigits(at + 6, (1980u + (dosDate >> 9)) % 100);
}

// HH:MM:SS; DOS keeps seconds in units of two.
void WriteTime(char* at, std::uint16_t dosTime) {
  WriteTwoDigits(at, dosTime >> 11);
  at[2] = ':';
  WriteTwoDigits(at + 3, (dosTime >> 5) & 0x3F);
  at[5] = ':';
  WriteTwoDigits(at + 6, (dosTime & 0x1Fu) * 2);
}

void WriteCrc(char* at, std::uint16_t crc) {
  constexpr std::string_view kHex = "0123456789ABCDEF";
  for (int i = 0; i < 4; ++i) at[i] = kHex[(crc >> (12 - 4 * i)) & 0x0F];
}

char Printable(char c) {
  // As a signed char, a byte from 128 up would be negative, count as below 32 and turn into '?';
  // as unsigned it passes unchanged.
  const auto byte = static_cast<unsigned char>(c);
  return byte < 32 || byte == 127 ? '?' : c;
}

// A name that begins with "----" would read as the end marker, and the
// members after it would be lost to whoever reads the listing; its first
// character is shown as '?' like a control character.
void WriteName(char* at, std::string_view name) {
  char* const start = at;
  for (char c : name) *at++ = Printable(c);
  if (name.starts_with("----")) *start = '?';
}

void Append(const char* line, std::size_t length, std::string& out) {
  out.append(line, length);
  out.append(kListingLineEnd);
}

void WriteSizesAndSavings(char* line, std::uint64_t original, std::uint64_t compressed) {
  FormatCount({line + kOriginalStart, kOriginalWidth}, original);
  FormatCount({line + kCompressedStart, kCompressedWidth}, compressed);
  // SavingsPercent takes the compressed size first, the reverse of this function's order.
  FormatSigned({line + kSavingsStart, kSavingsWidth}, SavingsPercent(compressed, original));
  line[kPercentColumn] = '%';
}

}  // namespace

void FormatCount(std::span<char> field, std::uint64_t value) {
  WriteScaled(field, value, '\0');
}

void FormatSigned(std::span<char> field, std::int64_t value) {
  if (value >= 0) {
    WriteScaled(field, static_cast<std::uint64_t>(value), '\0');
  } else {
    // Negating after the cast gives 2^63 for the smallest int64, where negating the signed value
    // would overflow.
    WriteScaled(field, 0 - static_cast<std::uint64_t>(value), '-');
  }
}

std::int64_t SavingsPercent(std::uint64_t compressed, std::uint64_t original) {
  if (original == 0) return 0;
  // 100 * compressed / original without overflowing: whole quotient and
  // remainder apart (100 * remainder < 100 * original fits for any archive).
  const std::uint64_t quotient = compressed / original;
  const std::uint64_t remainder = compressed % original;
  // A 200th of the maximum: with quotient and original within it, each of the two products below
  // stays under half the int64 range, so their sum and the cast fit.
  constexpr std::uint64_t kLimit = std::numeric_limits<std::int64_t>::max() / 200;
  if (quotient > kLimit || original > kLimit) return -static_cast<std::int64_t>(kLimit);
  // 591 of 2311 has quotient 0 and remainder 591; 59100 / 2311 is 25, so the savings are 75. 50 of
  // 1 gives 5000, hence -4900.
  const std::uint64_t percent = 100 * quotient + 100 * remainder / original;
  return 100 - static_cast<std::int64_t>(percent);
}

void AppendPrintable(std::string_view text, std::string& out) {
  for (char c : text) out.push_back(Printable(c));
}

void AppendListingHeader(std::string_view shownName, std::string& out) {
  constexpr std::string_view kNameLabel = "Archive:  ";
  out.append(kNameLabel);
  AppendPrintable(shownName, out);
  out.append(kListingLineEnd);
  out.append(kListingLineEnd);
  constexpr std::string_view kTitles =
      "Name           Length  Method       Size   Saved  Date      Time      CRC";
  Append(kTitles.data(), kTitles.size(), out);
}

void AppendListingMarker(std::string& out) {
  constexpr std::string_view kMarker =
      "------------ --------  ---------- ------   ----   --------  --------  ----";
  static_assert(kMarker.size() == kMemberLineLength);
  Append(kMarker.data(), kMarker.size(), out);
}

std::size_t FormatMemberLine(const ArchiveMember& member,
                             std::span<char, kLongestMemberLine> line) {
  std::fill(line.begin(), line.end(), ' ');
  WriteName(line.data() + kNameStart, member.Name().substr(0, kNameWidth));
  WriteSizesAndSavings(line.data(), member.originalSize, member.compressedSize);
  const std::string_view method = member.methodName.substr(0, kMethodWidth);
  std::transform(method.begin(), method.end(), line.begin() + kMethodStart, Printable);
  WriteDate(line.data() + kDateStart, member.date);
  WriteTime(line.data() + kTimeStart, member.time);
  if (member.crcWidth == CrcWidth::k32) {
    WriteCrc(line.data() + kCrcStart, static_cast<std::uint16_t>(member.crc >> 16));
    WriteCrc(line.data() + kCrcStart + 4, static_cast<std::uint16_t>(member.crc));
  } else {
    WriteCrc(line.data() + kCrcStart, static_cast<std::uint16_t>(member.crc));
  }
  return MemberLineLength(member.crcWidth);
}

void AppendMemberLine(const ArchiveMember& member, std::string& out) {
  std::array<char, kLongestMemberLine> line;
  Append(line.data(), FormatMemberLine(member, line), out);
}

void AppendTotalsLine(std::uint64_t members, std::uint64_t originalBytes,
                      std::uint64_t compressedBytes, std::string& out) {
  Line line;
  line.fill(' ');
  std::copy_n("Total", kTotalWordWidth, line.begin());
  FormatCount({line.data() + kTotalWordWidth, kNameWidth - kTotalWordWidth}, members);
  // The percentage is worked out from the sums, not averaged over the members' own percentages.
  WriteSizesAndSavings(line.data(), originalBytes, compressedBytes);
  Append(line.data(), kTotalsLength, out);
}

}  // namespace mirnovet
