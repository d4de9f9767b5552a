// Walks the member headers of an ARC archive without touching member data:
// the layer under the "pkarc v" listing, usable on a file or a memory buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "platform/archive_members/archive_member.h"
#include "platform/base/byte_source.h"

namespace mirnovet {

// What the walk found wrong; the result carries it as its phrase.
enum class ArcDamage : std::uint8_t {
  kNone,
  kNoHeaderMarker,          // a byte other than 0x1A where a header should start
  kHeaderCutShort,          // the file (or subdirectory) ends inside a header
  kNameWithoutNul,          // 13 name bytes and none of them NUL
  kSizePastEnd,             // compressed size runs past the end of what holds it
  kStrayEndOfSubdirectory,  // method 31 outside any subdirectory
  kNestedTooDeep,           // more than kMaxArcNesting subdirectory levels
  kNoEndMarker,             // the file (or subdirectory) ends without an end marker
  kReadError,               // the source could not deliver bytes it claims to hold
};

// Subdirectories may nest this deep; each level costs the walker 8 bytes.
inline constexpr std::uint32_t kMaxArcNesting = 4096;

// Walks `source` from offset 0, handing every member to `sink`: each
// member's name is its stored bytes up to the first NUL (at most 12), both
// as the stored name and as the line's name; subdirectory headers (method
// 30) and information items (methods 20-29) are no members, and a member in
// a subdirectory has its depth. kEmpty for a file without bytes,
// kNotThisFormat when the first byte is not the header marker 0x1A. Reads the
// source through a window of at most 64 KiB, so that a small archive takes
// one ReadAt and a large one a read per 64 KiB; where headers lie far apart
// each is read alone (29 bytes at most), and a window that cannot be read
// is retried as the header alone, so a read error is reported at the header
// it hides. Member data that comes with a window is skipped, never
// interpreted. Never trusts a size: each compressed size is checked against
// the end of the file or the enclosing subdirectory before it is skipped.
// Iterative, so deep nesting costs no stack.
ArchiveWalkResult WalkArc(ByteSource& source, ArchiveMemberSink& sink);

// A short English phrase for a damage kind, e.g. "member name without NUL";
// `depth` is the subdirectory level where it was found.
std::string_view DescribeArcDamage(ArcDamage damage, std::uint32_t depth);

// The method's name as listed: Stored, Packed, ..., or Unknown.
std::string_view ArcMethodName(std::uint8_t method);

}  // namespace mirnovet
