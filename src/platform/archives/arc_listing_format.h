// The fixed-column lines of the "pkarc v" verbose listing. A member line:
//   REPEAT.TXT        2311  Crunched       591   75%  03-05-91  14:07:22  736C
//   name 1-12, original size 13-21, method 24-33, compressed size 34-40,
//   savings 44-47 and '%' at 48, date 51-58, time 61-68, CRC 71-74.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/archive_members/archive_member.h"

namespace mirnovet {

inline constexpr std::size_t kMemberLineLength = 74;  // without the line end
inline constexpr std::string_view kListingLineEnd = "\r\n";

// Appends `text` with each control character (below 32, or 127) shown as
// '?', so that no name can end or break a listing line.
void AppendPrintable(std::string_view text, std::string& out);

// The archive-name line, a blank line and the column titles; none of them
// begins with a hyphen. Control characters in `shownName` become '?'.
void AppendListingHeader(std::string_view shownName, std::string& out);

// The line of hyphens under the column titles, used as start and end marker
// (columns 1-12 are hyphens).
void AppendListingMarker(std::string& out);

// The member's line, whatever its format. Its name and its method's name
// show control characters as '?', and a name beginning with "----" (which
// would read as the end marker) shows a '?' for its first character. The
// CRC has 4 hex digits, or for a CRC-32 8 (the line is then 78 characters
// long; columns from 69 on are no field).
void AppendMemberLine(const ArchiveMember& member, std::string& out);

// The longest member line, without its line end.
inline constexpr std::size_t kLongestMemberLine = kMemberLineLength + 4;

// The member's line as AppendMemberLine makes it, without its line end,
// laid out in `line`; returns its length. For a reader that wants the
// line's columns without a listing.
std::size_t FormatMemberLine(const ArchiveMember& member, std::span<char, kLongestMemberLine> line);

// The length of a member's line without its line end.
constexpr std::size_t MemberLineLength(CrcWidth width) {
  return width == CrcWidth::k32 ? kMemberLineLength + 4 : kMemberLineLength;
}

// "Total" and the member count in columns 1-12, then the summed sizes and the
// overall savings in the member line's columns.
void AppendTotalsLine(std::uint64_t members, std::uint64_t originalBytes,
                      std::uint64_t compressedBytes, std::string& out);

// 100 - floor(100 * compressed / original); 0 for an empty original.
std::int64_t SavingsPercent(std::uint64_t compressed, std::uint64_t original);

// Writes `value` right-aligned over the whole of `field`. A value with more
// digits than the field holds is shown in units of 1024 with the suffix k,
// then M, G, T, P, E, so the field is never overrun.
void FormatCount(std::span<char> field, std::uint64_t value);

// As FormatCount, with a leading '-' for a negative value.
void FormatSigned(std::span<char> field, std::int64_t value);

}  // namespace mirnovet
