// Walks the member headers of an ARC archive without touching member data:
// the layer under the "pkarc v" listing, usable on a file or a memory buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "platform/base/byte_source.h"

namespace mirnovet {

// One member header as stored. `name` holds the stored bytes up to the first
// NUL (at most 12), unchanged.
struct ArcMember {
  std::uint64_t headerOffset = 0;  // from the start of the file
  std::uint32_t compressedSize = 0;
  std::uint32_t originalSize = 0;  // method 1: equals compressedSize
  std::uint16_t date = 0;          // DOS date as stored
  std::uint16_t time = 0;          // DOS time as stored
  std::uint16_t crc = 0;
  std::uint8_t method = 0;
  std::uint8_t nameLength = 0;
  std::uint32_t depth = 0;  // subdirectory nesting level; 0 at the top
  char name[12] = {};

  std::string_view Name() const { return {name, nameLength}; }
};

// Receives the members in archive order. Subdirectory headers (method 30)
// and information items (methods 20-29) are not members.
class ArcMemberSink {
 public:
  virtual ~ArcMemberSink() = default;
  virtual void OnMember(const ArcMember& member) = 0;
};

enum class ArcStatus : std::uint8_t {
  kComplete,  // ended by its end marker
  kDamaged,   // members before the damage were delivered
  kEmpty,     // no bytes at all
  kNotArc,    // the first byte is not the header marker 0x1A
};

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

struct ArcWalkResult {
  ArcStatus status = ArcStatus::kComplete;
  ArcDamage damage = ArcDamage::kNone;
  std::uint64_t damageOffset = 0;  // where the damaged header starts
  std::uint32_t damageDepth = 0;   // subdirectory level of the damage
};

// Walks `source` from offset 0, handing every member to `sink`. Reads the
// source through a window of at most 64 KiB, so that a small archive takes
// one ReadAt and a large one a read per 64 KiB; where headers lie far apart
// each is read alone (29 bytes at most), and a window that cannot be read
// is retried as the header alone, so a read error is reported at the header
// it hides. Member data that comes with a window is skipped, never
// interpreted. Never trusts a size: each compressed size is checked against
// the end of the file or the enclosing subdirectory before it is skipped.
// Iterative, so deep nesting costs no stack.
ArcWalkResult WalkArc(ByteSource& source, ArcMemberSink& sink);

// A short English phrase for a damage kind, e.g. "member name without NUL".
std::string_view DescribeArcDamage(ArcDamage damage, std::uint32_t depth);

}  // namespace mirnovet
