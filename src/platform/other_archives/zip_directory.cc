// Records read (all little-endian):
//   end of central directory  "PK\5\6" | 4 this disk (2) | 6 disk of the
//     directory (2) | 8 entries here (2) | 10 entries (2) | 12 size (4) |
//     16 offset (4) | 20 comment length (2); 22 bytes and the comment
//   ZIP64 locator "PK\6\7" (20 bytes, just before it) | 8 record offset (8)
//   ZIP64 end record "PK\6\6" | 24 entries here (8) | 32 entries (8) |
//     40 size (8) | 48 offset (8)
//   central entry "PK\1\2" | 5 made on (1) | 8 flags | 10 method | 12 time |
//     14 date | 16 CRC-32 (4) | 20 packed (4) | 24 size (4) | 28 name
//     length | 30 extra length | 32 comment length | 34 disk (2) |
//     38 attributes (4) |
//     42 local header offset (4) | 46 name, extra, comment
//   extra field 1 (ZIP64): the 64-bit size, packed size and offset of the
//     fields that hold 0xFFFFFFFF, in that order
#include "platform/other_archives/zip_directory.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>

#include "platform/base/little_endian.h"
#include "platform/other_archives/zip_signatures.h"

namespace mirnovet {
namespace {

constexpr std::size_t kEndSize = 22;
constexpr std::size_t kLocatorSize = 20;
// Enough to reach the last field read, the 8-byte offset at 48.
constexpr std::size_t kZip64EndSize = 56;
constexpr std::size_t kCentralSize = 46;
// The comment's length is a 16-bit field, which bounds how far from the file's end the record can
// start.
constexpr std::size_t kMaxComment = 0xFFFF;
// In a 32-bit size or offset, this says that the real value is in the ZIP64 extra field.
constexpr std::uint32_t kFull32 = 0xFFFFFFFF;
constexpr std::uint16_t kZip64ExtraId = 1;

using Bytes = std::span<const std::uint8_t>;

// The caller makes sure that 8 bytes follow `at`. The high half is widened before the shift, as
// shifting a 32-bit value by 32 is undefined.
std::uint64_t Little64(Bytes bytes, std::size_t at) {
  return Little32(bytes, at) | (std::uint64_t{Little32(bytes, at + 4)} << 32);
}

// The end record in `tail` (the file's last bytes) that the directory is
// read from.
std::optional<std::size_t> FindEndRecord(Bytes tail) {
  std::optional<std::size_t> found;
  // Needs a tail of at least kEndSize bytes, or the subtraction wraps. The test comes before the
  // decrement, so a tail of 100 bytes is tried from 78 down to 0.
  for (std::size_t at = tail.size() - kEndSize + 1; at-- > 0;) {
    if (Little32(tail, at) != kZipEndSignature) continue;
    const std::size_t commentEnd = at + kEndSize + Little16(tail, at + 20);
    if (commentEnd == tail.size()) return at;
    // A comment that ends early is only a fallback, and the first one met, the last in the file,
    // is kept. One that would run past the end is passed over as a chance signature.
    if (commentEnd < tail.size() && !found) found = at;
  }
  return found;
}

bool CentralEntryAt(ByteWindow& window, std::uint64_t offset) {
  const std::uint8_t* p = window.Fetch(offset, 4);
  return p != nullptr && Little32(Bytes(p, 4), 0) == kZipCentralSignature;
}

}  // namespace

ZipDirectoryPlace FindZipDirectory(ByteWindow& window) {
  ZipDirectoryPlace place;
  place.fault = ZipDirectoryFault::kNoEndRecord;
  const std::uint64_t size = window.Size();
  if (size < kEndSize) return place;
  // At most 65,557 bytes: in a file of 100,000 the tail starts at 34,443.
  const std::uint64_t tailLength = std::min<std::uint64_t>(size, kEndSize + kMaxComment);
  const std::uint64_t tailStart = size - tailLength;
  const std::uint8_t* tail = window.Fetch(tailStart, static_cast<std::size_t>(tailLength));
  if (tail == nullptr) return place;
  const Bytes bytes(tail, static_cast<std::size_t>(tailLength));
  const std::optional<std::size_t> found = FindEndRecord(bytes);
  if (!found) return place;
  const std::size_t at = *found;
  // The fields needed from the tail are read before the next Fetch, which may replace the window's
  // bytes under `bytes`.
  const std::uint16_t thisDisk = Little16(bytes, at + 4);
  const std::uint16_t directoryDisk = Little16(bytes, at + 6);
  place.start = Little32(bytes, at + 16);
  place.size = Little32(bytes, at + 12);
  place.entries = Little16(bytes, at + 10);
  place.thisDisk = thisDisk;
  place.directoryDisk = directoryDisk;
  std::uint64_t recordOffset = tailStart + at;  // where the directory ends
  if (at >= kLocatorSize && Little32(bytes, at - kLocatorSize) == kZip64LocatorSignature) {
    const std::uint64_t zip64At = Little64(bytes, at - kLocatorSize + 8);
    // If no ZIP64 record stands where the locator points, the values of the plain end record stay
    // in force.
    const std::uint8_t* record = window.Fetch(zip64At, kZip64EndSize);
    if (record != nullptr && Little32(Bytes(record, kZip64EndSize), 0) == kZip64EndSignature) {
      const Bytes r(record, kZip64EndSize);
      place.start = Little64(r, 48);
      place.size = Little64(r, 40);
      place.entries = Little64(r, 32);
      place.zip64Count = true;
      place.thisDisk = Little32(r, 16);
      place.directoryDisk = Little32(r, 20);
      // The ZIP64 record and its locator lie between the directory and the end record. Counting
      // back from the end record would land at least 56 + 20 = 76 bytes too late.
      recordOffset = zip64At;
    }
  } else if (thisDisk != directoryDisk) {
    place.fault = ZipDirectoryFault::kOnEarlierDisk;
    return place;
  }
  place.recordOffset = recordOffset;
  const auto isDirectoryAt = [&](std::uint64_t offset) {
    // An empty directory has no entry whose signature could be checked.
    return place.size == 0 || CentralEntryAt(window, offset);
  };
  // Compared by subtraction because start + size could overflow with 64-bit values; the first test
  // keeps the subtraction from wrapping.
  const bool fits = place.start <= recordOffset && place.size <= recordOffset - place.start;
  if (fits && isDirectoryAt(place.start)) {
    place.fault = ZipDirectoryFault::kNone;
    return place;
  }
  // With 1,000 bytes put in front, a directory of 102 bytes said to start at 198 has its record at
  // 1300; it is found at 1300 - 102 = 1198.
  if (place.size <= recordOffset && isDirectoryAt(recordOffset - place.size)) {
    place.start = recordOffset - place.size;
    place.fault = ZipDirectoryFault::kNone;
    return place;
  }
  place.fault = fits ? ZipDirectoryFault::kNotThere : ZipDirectoryFault::kPastTheEnd;
  return place;
}

// Reads the fixed 46 bytes, then the name, extra field and comment in a second fetch. offset_
// moves only after a whole entry, so after a failure Offset() still names the bad one and another
// call tries it again.
const ZipCentralEntry* ZipDirectoryReader::Next() {
  if (offset_ >= end_) return nullptr;
  // Set ahead, so that the plain returns below report damage; it is cleared once the whole entry
  // has been read.
  fault_ = ZipEntryFault::kDamaged;
  if (end_ - offset_ < kCentralSize) return nullptr;
  const std::uint8_t* p = window_.Fetch(offset_, kCentralSize);
  if (p == nullptr) {
    // Bytes that the file holds but that did not arrive are a read error; an entry beyond the
    // file's end stays damage.
    if (window_.Holds(offset_, kCentralSize)) fault_ = ZipEntryFault::kReadError;
    return nullptr;
  }
  // The fixed part is copied before the variable part replaces the window.
  std::array<std::uint8_t, kCentralSize> fixed;
  std::memcpy(fixed.data(), p, kCentralSize);
  const Bytes h(fixed);
  if (Little32(h, 0) != kZipCentralSignature) return nullptr;
  const std::uint16_t nameLength = Little16(h, 28);
  const std::uint16_t extraLength = Little16(h, 30);
  const std::size_t variable = std::size_t{nameLength} + extraLength + Little16(h, 32);
  // Checked before the fetch, so an entry cannot draw bytes from behind the directory.
  if (end_ - offset_ - kCentralSize < variable) return nullptr;
  const std::uint8_t* rest = window_.Fetch(offset_ + kCentralSize, variable);
  if (rest == nullptr) {
    fault_ = ZipEntryFault::kReadError;
    return nullptr;
  }
  fault_ = ZipEntryFault::kNone;
  entry_.offset = offset_;
  entry_.madeOn = h[5];
  entry_.flags = Little16(h, 8);
  entry_.method = Little16(h, 10);
  entry_.time = Little16(h, 12);
  entry_.date = Little16(h, 14);
  entry_.crc = Little32(h, 16);
  entry_.packedSize = Little32(h, 20);
  entry_.size = Little32(h, 24);
  entry_.attributes = Little32(h, 38);
  entry_.localHeader = Little32(h, 42);
  entry_.disk = Little16(h, 34);
  entry_.name.assign(reinterpret_cast<const char*>(rest), nameLength);
  // The result is not looked at: without a usable field the entry is still given, and a value not
  // replaced stays 0xFFFFFFFF.
  if (entry_.packedSize == kFull32 || entry_.size == kFull32 || entry_.localHeader == kFull32) {
    ReadZip64Extra(Bytes(rest + nameLength, extraLength), entry_.size, entry_.packedSize,
                   &entry_.localHeader);
  }
  // The comment is counted too, though not kept. An entry with a 5-letter name and nothing else
  // takes 46 + 5 = 51 bytes.
  offset_ += kCentralSize + variable;
  return &entry_;
}

bool ReadZip64Extra(Bytes extra, std::uint64_t& size, std::uint64_t& packedSize,
                    std::uint64_t* offset) {
  std::size_t at = 0;
  while (at + 4 <= extra.size()) {
    const std::uint16_t id = Little16(extra, at);
    const std::uint16_t length = Little16(extra, at + 2);
    // The loop's condition has made sure of the 4 bytes of id and length, so this subtraction
    // cannot wrap.
    if (length > extra.size() - at - 4) return false;
    if (id == kZip64ExtraId) {
      const Bytes field = extra.subspan(at + 4, length);
      std::size_t next = 0;
      for (std::uint64_t* value : {&size, &packedSize, offset}) {
        // A value that is skipped uses no bytes of the field: with a packed size of 7, the size
        // comes from bytes 0 to 7 and the offset from 8 to 15.
        if (value == nullptr || *value != kFull32) continue;
        // Values already replaced stay so: a 16-byte field asked for three sets the size and
        // packed size, then fails.
        if (next + 8 > field.size()) return false;
        *value = Little64(field, next);
        next += 8;
      }
      return true;
    }
    at += 4 + std::size_t{length};
  }
  return false;
}

}  // namespace mirnovet
