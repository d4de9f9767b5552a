// The central directory of a ZIP file, as the lister and the unpacker of
// zipped images both read it: found from the end record (or the ZIP64 end
// record its locator points to), its entries read one after another with
// the 64-bit sizes and offset of their ZIP64 extra fields.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "platform/other_archives/byte_window.h"

namespace mirnovet {

enum class ZipDirectoryFault : std::uint8_t {
  kNone,
  kNoEndRecord,    // no end record in the last 64 KiB and 22 bytes
  kOnEarlierDisk,  // a later piece of a spanned archive: the directory began before
  kPastTheEnd,     // the directory the end record names runs past it
  kNotThere,       // no central entry where the directory should start
};

// Where the central directory lies. With a fault, `start` and `size` are
// what the end records claim.
struct ZipDirectoryPlace {
  ZipDirectoryFault fault = ZipDirectoryFault::kNone;
  std::uint64_t start = 0;
  std::uint64_t size = 0;
  // Where a whole directory ends: at the ZIP64 end record, else the end
  // record; and the count of entries the record taken gives, modulo 65,536
  // unless it is the ZIP64 record's.
  std::uint64_t recordOffset = 0;
  std::uint64_t entries = 0;
  bool zip64Count = false;
  // The disk numbers of the end record (of the ZIP64 one where there is
  // one), from 0: the disk it is on, the last of a spanned or split set, and
  // the disk the directory starts on. Both 0 in an archive of one piece.
  std::uint32_t thisDisk = 0;
  std::uint32_t directoryDisk = 0;
};

// The end record taken is the last whose comment ends at the end of the
// file, else the last whose comment ends inside it. Bytes put before the
// archive (a self-extractor's) move the directory from where the record
// says to just before the record, and it is looked for there too.
ZipDirectoryPlace FindZipDirectory(ByteWindow& window);

// One entry of the central directory, its sizes and offset those of its
// ZIP64 field where the 32-bit ones hold 0xFFFFFFFF.
struct ZipCentralEntry {
  std::uint64_t offset = 0;  // of the entry itself, in the file
  std::uint8_t madeOn = 0;   // the host system it was made on (0: DOS)
  std::uint16_t flags = 0;
  std::uint16_t method = 0;
  std::uint16_t time = 0;
  std::uint16_t date = 0;
  std::uint32_t crc = 0;
  std::uint64_t packedSize = 0;
  std::uint64_t size = 0;
  std::uint64_t localHeader = 0;
  std::uint32_t disk = 0;        // the disk of the set its local header is on
  std::uint32_t attributes = 0;  // external: DOS's in the low byte
  std::string name;              // as stored
};

enum class ZipEntryFault : std::uint8_t {
  kNone,       // the directory's end
  kDamaged,    // an entry without its signature, or running past the directory
  kReadError,  // an entry inside the file that could not be read
};

// The entries of a directory in its order. Its size, not its count of
// entries, says where it ends: archivers before ZIP64 wrote the count of a
// larger archive modulo 65,536.
class ZipDirectoryReader {
 public:
  ZipDirectoryReader(ByteWindow& window, const ZipDirectoryPlace& place)
      : window_(window), offset_(place.start), end_(place.start + place.size) {}

  // The next entry, valid until the next call; nullptr at the directory's
  // end or at an entry that cannot be read, which Fault() tells apart.
  const ZipCentralEntry* Next();
  ZipEntryFault Fault() const { return fault_; }
  // Where the next entry starts, or the one that could not be read.
  std::uint64_t Offset() const { return offset_; }

 private:
  ByteWindow& window_;
  std::uint64_t offset_;
  std::uint64_t end_;
  ZipEntryFault fault_ = ZipEntryFault::kNone;
  ZipCentralEntry entry_;
};

// Sets those of `size`, `packedSize` and `offset` (when not null) that hold
// 0xFFFFFFFF to the 64-bit values of the ZIP64 field (id 1) in `extra`, in
// that order. False when `extra` holds no such field, or one too short.
bool ReadZip64Extra(std::span<const std::uint8_t> extra, std::uint64_t& size,
                    std::uint64_t& packedSize, std::uint64_t* offset);

}  // namespace mirnovet
