// What the collection's database records of one disk, as plain values: the
// disk itself, its directories, its archives, their members and the
// catalogue lines they gave. Whoever walks a disk fills these in; nothing
// here knows how a disk is read.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/base/dos_stamp.h"

namespace mirnovet {

// The number a row was given; a directory, an archive or a member added
// to a disk is named by it in the calls that follow.
using RowId = std::int64_t;

// Whether a disk was read to its end without a problem. One that was read
// to its end with problems is recorded, and must be read again.
enum class Wholeness : std::uint8_t { kWhole, kNotWhole };

// Whether an archive's members were all read.
enum class Damage : std::uint8_t { kIntact, kDamaged };

struct DiskRecord {
  std::string path{};  // as given (a directory or an image file), bytes
  int volume = 1;      // k of "k/N": the volume of a hard disk or a ZIP of images
  int volumes = 1;     // N
  std::string form{};  // what it is: "directory", "FAT12", "ISO 9660", ...
  std::uint64_t size = 0;
  std::int64_t mtimeNs = 0;   // nanoseconds since 1970
  std::string fingerprint{};  // tells a changed disk from the same one (DiskFingerprint)
  std::string label{};        // the volume label, bytes; "" for none
  std::string readAt{};       // ISO 8601 in UTC; the writer sets it when empty
  Wholeness whole = Wholeness::kNotWhole;
  std::string problems{};  // one problem a line, "" for none
};

struct DirectoryRecord {
  std::string dosPath{};  // "\" for the root, "\UTILS\OLD" below it
};

struct ArchiveRecord {
  std::string dosPath{};   // "\UTILS\TOOLS.ARC"
  std::string hostPath{};  // where it lay on the host or in the image, bytes
  std::string format{};    // "ARC", "ZIP", ...
  std::uint64_t size = 0;
  DosStamp stamp{};  // as the disk stores it
  Damage damage = Damage::kIntact;
};

struct MemberRecord {
  std::optional<RowId> parent{};  // the member this one was found inside
  std::string storedName{};       // the full name as the archive stores it, bytes
  std::string shortName{};        // the 8.3 name a DOS extractor gave it
  std::uint64_t packedSize = 0;
  std::uint64_t originalSize = 0;
  int methodNumber = 0;
  std::string method{};  // the format's name of the method
  std::uint32_t crc = 0;
  int crcBits = 16;  // 16 or 32: how wide the stored CRC is
  DosStamp stamp{};  // as stored
  std::uint32_t attributes = 0;
  // The decode's: "OK" or the reason, where the member was tested or
  // decoded whole to be opened as a nested archive.
  std::optional<std::string> verdict{};
};

// A stamp as ISO 8601 local time ("1988-02-15T09:30:12"), the fields as
// stored; invalid fields are written as they are.
std::string DosStampIso(DosStamp stamp);

}  // namespace mirnovet
