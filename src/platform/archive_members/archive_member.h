// One member of an archive of any format, as its reader found it, and what a
// walk over an archive reports: every reader (ARC, ZIP, LZH, ARJ, ZOO) fills
// the same member, and every consumer (the verbose listing, decoders, the
// collection's database) reads it.
#pragma once

#include <cstdint>
#include <string_view>

namespace mirnovet {

// Which part of a member a volume holds: a member of a multi-volume set
// may begin in one volume and go on in the next.
enum class MemberPiece : std::uint8_t {
  kWhole,   // the member begins and ends in this volume
  kFirst,   // it begins here and goes on in the next volume
  kMiddle,  // it began in an earlier volume and goes on in the next
  kLast,    // it began in an earlier volume and ends here
};

// How wide the stored CRC is.
enum class CrcWidth : std::uint8_t {
  k16,  // a CRC-16 (ARC, PAK, LZH, ZOO): listed as 4 hex digits
  k32,  // a CRC-32 (ZIP, ARJ): listed as 8
};

struct ArchiveMember {
  // The whole name as the archive stores it (a path, perhaps long, in the
  // archive's own bytes); valid only while the sink's OnMember runs.
  std::string_view storedName;
  // The 8.3 name of the listing's line: ARC's stored name as it is, the
  // others' as DOS's extractor of the format wrote the file.
  std::uint8_t nameLength = 0;
  char name[12] = {};

  // The format's own method number (ARC's header type, ZIP's method field,
  // ARJ's method byte, ZOO's method; 0 for LZH, which names its methods)
  // and the method's name as listed, at most 10 characters ("Crunched",
  // "Deflated", "-lh5-"); the name stays valid while the walk goes on.
  std::uint16_t method = 0;
  std::string_view methodName;

  std::uint32_t crc = 0;  // as stored, of the original data
  CrcWidth crcWidth = CrcWidth::k16;

  // Where the member's header starts: ARC's, LZH's and ARJ's member header,
  // ZIP's local header, ZOO's directory entry.
  std::uint64_t headerOffset = 0;
  // Where the packed data starts, and its length. kDataOffsetUnknown where
  // the walk has not read the header that says it (a ZIP member listed
  // from its central directory: the local header at headerOffset does).
  std::uint64_t dataOffset = 0;
  std::uint64_t compressedSize = 0;
  std::uint64_t originalSize = 0;

  // The attributes as stored: DOS's attribute byte (LZH levels 0 and 1,
  // ARJ's access mode), ZIP's external attributes (DOS's in the low byte, a
  // Unix mode in the high 16 bits); 0 where the format keeps none (ARC, ZOO).
  std::uint32_t attributes = 0;
  // The DOS stamp as stored; where the format stores a Unix time (LZH
  // level 2, ARJ made on Unix), that time as this machine's local time
  // shows it, as DOS's extractor showed it.
  std::uint16_t date = 0;
  std::uint16_t time = 0;
  // The subdirectory level inside the archive (ARC's method 30); 0 at the top.
  std::uint32_t depth = 0;
  // The part of the member this volume holds; sizes and CRC are the
  // piece's own where the format stores them per piece (ARJ).
  MemberPiece piece = MemberPiece::kWhole;

  std::string_view Name() const { return {name, nameLength}; }
};

inline constexpr std::uint64_t kDataOffsetUnknown = ~std::uint64_t{0};

// Receives the members in archive order. Directories, volume labels,
// comments and information items are no members.
class ArchiveMemberSink {
 public:
  virtual ~ArchiveMemberSink() = default;
  virtual void OnMember(const ArchiveMember& member) = 0;
};

enum class WalkStatus : std::uint8_t {
  kComplete,
  kDamaged,        // the members before the damage were delivered
  kEmpty,          // the file holds no bytes at all
  kNotThisFormat,  // the first header is not one of the walk's format
};

// Whether the archive says that another volume of its set follows it.
enum class NextVolume : std::uint8_t { kNone, kFollows };

struct ArchiveWalkResult {
  WalkStatus status = WalkStatus::kComplete;
  std::uint64_t damageOffset = 0;  // where the damaged header starts
  std::string_view damage;         // a short phrase: "header cut short"
  NextVolume next = NextVolume::kNone;
};

inline ArchiveWalkResult Damaged(std::uint64_t offset, std::string_view why) {
  return {WalkStatus::kDamaged, offset, why};
}

}  // namespace mirnovet
