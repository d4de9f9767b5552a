// The ISO 9660 structures a CD-ROM's DOS view needs, read from the primary
// volume descriptor and the primary directory hierarchy: the names there
// are the 8.3 ones DOS showed (Joliet and Rock Ridge add long names in
// places of their own, which DOS never saw).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/byte_source.h"

namespace mirnovet {

struct IsoVolume {
  std::uint32_t blockSize = 2048;
  std::uint32_t spaceSize = 0;       // the blocks the volume spans, from the start of the disc
  std::uint32_t rootExtent = 0;      // in blocks
  std::uint32_t rootSize = 0;        // in bytes
  std::optional<std::string> label;  // the volume identifier's first 11 characters
};

// The primary volume descriptor: the volume descriptors from sector 16 on
// (2048-byte sectors) are looked at until the set terminator, at most 64 of
// them. nullopt when none is a primary one ("CD001", type 1).
std::optional<IsoVolume> ReadIsoVolume(ByteSource& image);

// The primary volume descriptor of the newest session of a multi-session
// CD, as DOS's CD driver read it (the drive told where the last session
// began): each session's descriptors start 16 sectors into it, and a
// session starts after the space of the one before, at most a lead-out
// and lead-in later. The first session's volume when there is no other.
std::optional<IsoVolume> ReadNewestIsoVolume(ByteSource& image);

// One directory record (ECMA-119 9.1):
//   0 length | 2 extent (4, little-endian) | 10 data length (4) | 18 recorded (7)
//   25 flags | 32 identifier length | 33 identifier
struct IsoRecord {
  std::string identifier;  // as recorded, ";1" and all
  std::uint32_t extent = 0;
  std::uint32_t size = 0;
  std::uint8_t flags = 0;  // 1 hidden, 2 directory, 4 associated, 0x80 more extents
  std::array<std::uint8_t, 7> recorded{};
};

inline constexpr std::uint8_t kIsoHidden = 0x01;
inline constexpr std::uint8_t kIsoDirectory = 0x02;
inline constexpr std::uint8_t kIsoAssociated = 0x04;
inline constexpr std::uint8_t kIsoMultiExtent = 0x80;

// The records of a directory's bytes, "." and ".." left out. Records never
// cross a block: a zero length byte moves to the next block. A record that
// does not fit its block or its own length ends the walk, and `problem`
// says so; so does a second "." record, which opens another directory (a
// directory whose size claims more than it holds runs into the next one).
// With `overlong` (the size claims more than the image holds) an empty
// block ends the directory too: none lies inside a directory.
std::vector<IsoRecord> ParseIsoDirectory(std::span<const std::uint8_t> data,
                                         std::uint32_t blockSize, std::string& problem,
                                         bool overlong = false);

// The name DOS showed for an identifier: the version (";1") and a final dot
// (of a name without extension) dropped.
std::string IsoDosName(std::string_view identifier);

}  // namespace mirnovet
