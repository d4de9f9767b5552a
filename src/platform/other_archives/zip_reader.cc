// The ZIP reader: the central directory through zip_directory.h, and the
// local headers where it is missing or damaged (all little-endian):
//   local header "PK\3\4" | 6 flags | 8 method | 10 time | 12 date |
//     14 CRC-32 | 18 packed | 22 size | 26 name length | 28 extra length |
//     30 name, extra, data; flag bit 3: sizes in a data descriptor after
//     the data ("PK\7\8", CRC, packed, size)
#include "platform/other_archives/zip_reader.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/little_endian.h"
#include "platform/other_archives/byte_window.h"
#include "platform/other_archives/dos_member_name.h"
#include "platform/other_archives/zip_directory.h"
#include "platform/other_archives/zip_signatures.h"

namespace mirnovet {
namespace {

constexpr std::uint32_t kSplitMarker = 0x30304B50;  // "PK00"
constexpr std::size_t kEndSize = 22;
constexpr std::size_t kLocalSize = 30;
constexpr std::uint32_t kFull32 = 0xFFFFFFFF;
constexpr std::uint16_t kDataDescriptorFlag = 1u << 3;
constexpr std::uint32_t kVolumeLabelAttribute = 0x08;
constexpr std::uint32_t kDirectoryAttribute = 0x10;

using Bytes = std::span<const std::uint8_t>;

std::string_view MethodName(std::uint16_t method) {
  switch (method) {
    case 0:
      return "Stored";
    case 1:
      return "Shrunk";
    case 2:
      return "Reduced1";
    case 3:
      return "Reduced2";
    case 4:
      return "Reduced3";
    case 5:
      return "Reduced4";
    case 6:
      return "Imploded";
    case 8:
      return "Deflated";
    case 9:
      return "Deflate64";
    case 12:
      return "BZip2";
    case 14:
      return "LZMA";
    case 93:
      return "Zstandard";
    case 98:
      return "PPMd";
    case 99:
      return "AES";
    default:
      return "Unknown";
  }
}

// Why a central directory read to its end is not all of the archive's:
// empty when it ends where its end record stands and holds the entries the
// record counts.
std::string_view Disagreement(const ZipDirectoryPlace& place, std::uint64_t end,
                              std::uint64_t entriesRead) {
  if (end != place.recordOffset) return "central directory ends before its end record";
  // Archivers before ZIP64 wrote the count of a larger directory modulo
  // 65,536.
  const std::uint64_t counted = place.zip64Count ? entriesRead : entriesRead & 0xFFFF;
  if (counted != place.entries) return "central directory lacks entries its end record counts";
  return {};
}

bool EndsInSeparator(std::string_view name) {
  return !name.empty() && (name.back() == '/' || name.back() == '\\');
}

// Whether the 30 bytes of a local header that `h` begins with, and the
// `name` after them, are what an archiver writes: a version it could need
// (some put their host system in its high byte), a method it knows, a name
// of printable bytes. Bytes of a member's data that happen to hold the
// signature are told from a header by these.
bool PlausibleLocalHeader(Bytes h, Bytes name) {
  constexpr std::uint8_t kHighestVersionNeeded = 63;  // 6.3, the last the format names
  constexpr std::uint8_t kHighestHost = 19;           // the last host system it names
  if (h[4] > kHighestVersionNeeded || h[5] > kHighestHost ||
      MethodName(Little16(h, 8)) == "Unknown") {
    return false;
  }
  if (name.empty()) return false;
  return std::none_of(name.begin(), name.end(), [](std::uint8_t c) { return c < 0x20; });
}

class ZipWalker {
 public:
  // Which members of the central directory are listed.
  // kJoined: the pieces from the one the directory starts on to the last,
  // joined into one source, so the directory starts where the end record
  // says within the first of them.
  enum class Disks : std::uint8_t { kAll, kLastOnly, kJoined };
  ZipWalker(ByteSource& source, ArchiveMemberSink& sink, Disks disks = Disks::kAll)
      : window_(source), sink_(sink), disks_(disks) {}

  ArchiveWalkResult Run();
  // A piece that begins inside a member's data: walked from the first
  // local header found in it.
  ArchiveWalkResult RunFromFirstHeader();

 private:
  // The offset of the first local header at or after `from` whose fields
  // are those an archiver writes; nullopt when there is none.
  std::optional<std::uint64_t> FindLocalHeader(std::uint64_t from);
  // Walks the central directory; gives the local header after the last
  // member listed, where a damaged directory's walk goes on.
  ArchiveWalkResult WalkDirectory(const ZipDirectoryPlace& directory);
  // Walks local headers from `offset`; `why` is the damage already found
  // (empty when none), reported when the walk itself finds none.
  ArchiveWalkResult WalkLocal(std::uint64_t offset, std::uint64_t damageAt, std::string_view why);
  // A local header's fields, its name in name_; sizes from ZIP64 where
  // they hold 0xFFFFFFFF.
  struct LocalHeader {
    std::uint16_t flags = 0;
    std::uint16_t method = 0;
    std::uint16_t time = 0;
    std::uint16_t date = 0;
    std::uint32_t crc = 0;
    std::uint64_t compressed = 0;
    std::uint64_t original = 0;
    std::uint64_t dataStart = 0;
    bool zip64Sizes = false;  // a data descriptor after it has 8-byte sizes
    bool DescriptorFollows() const { return (flags & kDataDescriptorFlag) != 0; }
  };
  // The local header at `offset` (its signature already seen); nullopt
  // when it is cut short.
  std::optional<LocalHeader> ReadLocalHeader(std::uint64_t offset);
  // Whether the local header at `offset` (its signature already seen) runs
  // past the end of the file.
  bool HeaderRunsPastTheEnd(std::uint64_t offset) {
    const std::uint8_t* p = window_.Fetch(offset, kLocalSize);
    if (p == nullptr) return !window_.Holds(offset, kLocalSize);
    const Bytes h(p, kLocalSize);
    return !window_.Holds(offset + kLocalSize, std::uint64_t{Little16(h, 26)} + Little16(h, 28));
  }
  // The end of the member whose local header is at `offset`, or nullopt.
  std::optional<std::uint64_t> LocalEnd(std::uint64_t offset);
  // Past the data descriptor that stands at `end` after a member's data,
  // when one does (24 bytes with ZIP64 sizes, else 16); else `end`.
  std::uint64_t AfterDescriptor(std::uint64_t end, bool zip64);
  std::optional<std::uint64_t> FindDescriptor(std::uint64_t dataStart, std::uint64_t& compressed,
                                              std::uint64_t& original, std::uint32_t& crc);
  std::optional<std::uint32_t> Signature(std::uint64_t offset) {
    const std::uint8_t* p = window_.Fetch(offset, 4);
    if (p == nullptr) return std::nullopt;
    return Little32(Bytes(p, 4), 0);
  }
  // Where a member's bytes are: its local header, and its data when the
  // local header has been read (else kDataOffsetUnknown); the attributes
  // that only the central directory holds; whether its data goes on on the
  // next piece of a spanned set.
  struct Place {
    std::uint64_t header = 0;
    std::uint64_t data = kDataOffsetUnknown;
    std::uint32_t attributes = 0;
    MemberPiece piece = MemberPiece::kWhole;
  };
  void Deliver(Place place, std::string_view storedName, std::uint16_t method, std::uint16_t time,
               std::uint16_t date, std::uint32_t crc, std::uint64_t original,
               std::uint64_t compressed);

  ByteWindow window_;
  ArchiveMemberSink& sink_;
  Disks disks_;
  ArchiveMember member_;
  std::string name_;      // a name outlives the next Fetch here
  bool spanned_ = false;  // a piece of a spanned archive, without a directory
};

void ZipWalker::Deliver(Place place, std::string_view storedName, std::uint16_t method,
                        std::uint16_t time, std::uint16_t date, std::uint32_t crc,
                        std::uint64_t original, std::uint64_t compressed) {
  member_.storedName = storedName;
  member_.headerOffset = place.header;
  member_.dataOffset = place.data;
  member_.attributes = place.attributes;
  member_.piece = place.piece;
  member_.originalSize = original;
  member_.compressedSize = compressed;
  member_.date = date;
  member_.time = time;
  member_.crc = crc;
  member_.crcWidth = CrcWidth::k32;
  member_.method = method;
  member_.methodName = MethodName(method);
  member_.nameLength = static_cast<std::uint8_t>(DosMemberName(storedName, member_.name));
  sink_.OnMember(member_);
}

ArchiveWalkResult ZipWalker::WalkDirectory(const ZipDirectoryPlace& directory) {
  ZipDirectoryReader entries(window_, directory);
  std::optional<std::uint64_t> lastLocal;  // the last listed member's local header
  std::uint64_t entriesRead = 0;
  while (const ZipCentralEntry* entry = entries.Next()) {
    ++entriesRead;
    const std::string_view name(entry->name);
    const bool directoryEntry =
        EndsInSeparator(name) ||
        ((entry->attributes & kDirectoryAttribute) != 0 && entry->size == 0);
    const bool label = (entry->attributes & kVolumeLabelAttribute) != 0 && entry->madeOn == 0;
    const bool elsewhere = disks_ == Disks::kLastOnly && entry->disk != directory.thisDisk;
    if (!directoryEntry && !label && !elsewhere) {
      Deliver({.header = entry->localHeader, .attributes = entry->attributes}, name, entry->method,
              entry->time, entry->date, entry->crc, entry->size, entry->packedSize);
    }
    lastLocal = entry->localHeader;
  }
  std::uint64_t offset = entries.Offset();
  std::string_view why;
  if (entries.Fault() == ZipEntryFault::kNone) {
    // A directory whose end record says it is longer or holds more: the
    // members it lost are in the local headers. (A set's pieces place the
    // directory and its record by disk, and are checked as a set.)
    if (directory.thisDisk == 0) why = Disagreement(directory, offset, entriesRead);
    if (why.empty()) return {};
    offset = directory.recordOffset;
  } else {
    why = entries.Fault() == ZipEntryFault::kReadError ? "read error"
                                                       : "central directory entry damaged";
  }
  // The rest is looked for in the local headers after the last member
  // that the directory gave.
  std::uint64_t resume = 0;
  if (lastLocal) {
    const std::optional<std::uint64_t> next = LocalEnd(*lastLocal);
    if (!next) return Damaged(offset, why);
    resume = *next;
  } else if (Signature(0) == kZipDescriptorSignature || Signature(0) == kSplitMarker) {
    resume = 4;
  }
  return WalkLocal(resume, offset, why);
}

std::optional<std::uint64_t> ZipWalker::FindDescriptor(std::uint64_t dataStart,
                                                       std::uint64_t& compressed,
                                                       std::uint64_t& original,
                                                       std::uint32_t& crc) {
  // The data's end is where a descriptor stands whose packed size is the
  // distance from the data's start; the search goes forward once, so a
  // whole archive costs at most one pass over its bytes.
  constexpr std::size_t kChunk = 32 * 1024;
  constexpr std::size_t kDescriptor = 16;
  std::uint64_t at = dataStart;
  const std::uint64_t size = window_.Size();
  while (at < size && size - at >= kDescriptor) {
    const std::size_t length =
        static_cast<std::size_t>(std::min<std::uint64_t>(size - at, kChunk + kDescriptor + 8));
    const std::uint8_t* p = window_.Fetch(at, length);
    if (p == nullptr) return std::nullopt;
    const Bytes chunk(p, length);
    const std::size_t last = std::min(kChunk, length - kDescriptor);
    for (std::size_t i = 0; i <= last; ++i) {
      if (chunk[i] != 'P' || Little32(chunk, i) != kZipDescriptorSignature) continue;
      const std::uint64_t distance = at + i - dataStart;
      if (Little32(chunk, i + 8) == distance) {
        crc = Little32(chunk, i + 4);
        compressed = distance;
        original = Little32(chunk, i + 12);
        return at + i + kDescriptor;
      }
      if (length - i >= 24 &&
          (Little32(chunk, i + 8) | (std::uint64_t{Little32(chunk, i + 12)} << 32)) == distance) {
        crc = Little32(chunk, i + 4);
        compressed = distance;
        original = Little32(chunk, i + 16) | (std::uint64_t{Little32(chunk, i + 20)} << 32);
        return at + i + 24;
      }
    }
    at += last + 1;
  }
  return std::nullopt;
}

std::optional<ZipWalker::LocalHeader> ZipWalker::ReadLocalHeader(std::uint64_t offset) {
  const std::uint8_t* p = window_.Fetch(offset, kLocalSize);
  if (p == nullptr) return std::nullopt;
  std::array<std::uint8_t, kLocalSize> fixed;
  std::memcpy(fixed.data(), p, kLocalSize);
  const Bytes h(fixed);
  const std::uint16_t nameLength = Little16(h, 26);
  const std::uint16_t extraLength = Little16(h, 28);
  const std::uint8_t* rest =
      window_.Fetch(offset + kLocalSize, std::size_t{nameLength} + extraLength);
  if (rest == nullptr) return std::nullopt;
  name_.assign(reinterpret_cast<const char*>(rest), nameLength);
  LocalHeader header;
  header.flags = Little16(h, 6);
  header.method = Little16(h, 8);
  header.time = Little16(h, 10);
  header.date = Little16(h, 12);
  header.crc = Little32(h, 14);
  header.compressed = Little32(h, 18);
  header.original = Little32(h, 22);
  header.zip64Sizes = header.compressed == kFull32 || header.original == kFull32;
  if (header.zip64Sizes) {
    ReadZip64Extra(Bytes(rest + nameLength, extraLength), header.original, header.compressed,
                   nullptr);
  }
  header.dataStart = offset + kLocalSize + nameLength + extraLength;
  return header;
}

std::optional<std::uint64_t> ZipWalker::LocalEnd(std::uint64_t offset) {
  if (Signature(offset) != kZipLocalSignature) return std::nullopt;
  std::optional<LocalHeader> h = ReadLocalHeader(offset);
  if (!h) return std::nullopt;
  if (h->DescriptorFollows() && h->compressed == 0) {
    return FindDescriptor(h->dataStart, h->compressed, h->original, h->crc);
  }
  if (!window_.Holds(h->dataStart, h->compressed)) return std::nullopt;
  const std::uint64_t end = h->dataStart + h->compressed;
  return h->DescriptorFollows() ? AfterDescriptor(end, h->zip64Sizes) : end;
}

std::uint64_t ZipWalker::AfterDescriptor(std::uint64_t end, bool zip64) {
  const std::uint64_t length = zip64 ? 24 : 16;
  return window_.Holds(end, length) && Signature(end) == kZipDescriptorSignature ? end + length
                                                                                 : end;
}

ArchiveWalkResult ZipWalker::WalkLocal(std::uint64_t offset, std::uint64_t damageAt,
                                       std::string_view why) {
  const ArchiveWalkResult found = why.empty() ? ArchiveWalkResult{} : Damaged(damageAt, why);
  for (;;) {
    if (offset == window_.Size()) return found;
    // A spanned piece may end inside the header of a member that the next
    // piece goes on with.
    const std::optional<std::uint32_t> signature = Signature(offset);
    if (!signature && spanned_ && !window_.Holds(offset, 4)) return found;
    if (!signature) {
      return Damaged(offset, window_.Holds(offset, 4) ? "read error" : "header cut short");
    }
    if (*signature == kZipCentralSignature || *signature == kZipEndSignature ||
        *signature == kZip64EndSignature) {
      return found;
    }
    if (*signature != kZipLocalSignature) return Damaged(offset, "no local header");
    std::optional<LocalHeader> h = ReadLocalHeader(offset);
    if (!h && spanned_ && HeaderRunsPastTheEnd(offset)) return found;
    if (!h) return Damaged(offset, "header cut short");
    const std::string_view name(name_);
    std::uint64_t next = h->dataStart + h->compressed;
    if (h->DescriptorFollows() && h->compressed == 0) {
      const std::optional<std::uint64_t> end =
          FindDescriptor(h->dataStart, h->compressed, h->original, h->crc);
      if (!end && spanned_) {
        // Its data and descriptor go on on the next piece: listed as far
        // as its header tells.
        if (!EndsInSeparator(name)) {
          Deliver({offset, h->dataStart, 0, MemberPiece::kFirst}, name, h->method, h->time, h->date,
                  h->crc, h->original, h->compressed);
        }
        return found;
      }
      if (!end) return Damaged(offset, "member without an end");
      next = *end;
    } else if (!window_.Holds(h->dataStart, h->compressed)) {
      // A piece of a spanned archive ends inside a member that the next
      // piece goes on with; its header is whole, and it is listed.
      if (!spanned_) return Damaged(offset, "packed size runs past the end");
      if (!EndsInSeparator(name)) {
        Deliver({offset, h->dataStart, 0, MemberPiece::kFirst}, name, h->method, h->time, h->date,
                h->crc, h->original, h->compressed);
      }
      return found;
    } else if (h->DescriptorFollows()) {
      next = AfterDescriptor(next, h->zip64Sizes);
    }
    if (!EndsInSeparator(name)) {
      Deliver({offset, h->dataStart}, name, h->method, h->time, h->date, h->crc, h->original,
              h->compressed);
    }
    offset = next;
  }
}

std::optional<std::uint64_t> ZipWalker::FindLocalHeader(std::uint64_t from) {
  constexpr std::size_t kChunk = 32 * 1024;
  const std::uint64_t size = window_.Size();
  for (std::uint64_t at = from; at < size && size - at >= kLocalSize;) {
    const std::size_t length =
        static_cast<std::size_t>(std::min<std::uint64_t>(size - at, kChunk + kLocalSize));
    const std::uint8_t* p = window_.Fetch(at, length);
    if (p == nullptr) return std::nullopt;
    // Copied, as the name's Fetch below moves the window.
    const std::vector<std::uint8_t> chunk(p, p + length);
    const std::size_t last = std::min(kChunk, length - kLocalSize);
    for (std::size_t i = 0; i <= last; ++i) {
      if (chunk[i] != 'P' || Little32(chunk, i) != kZipLocalSignature) continue;
      const std::uint16_t nameLength = Little16(chunk, i + 26);
      const std::uint8_t* name = window_.Fetch(at + i + kLocalSize, nameLength);
      if (name != nullptr &&
          PlausibleLocalHeader(Bytes(chunk).subspan(i, kLocalSize), Bytes(name, nameLength))) {
        return at + i;
      }
    }
    at += last + 1;
  }
  return std::nullopt;
}

ArchiveWalkResult ZipWalker::RunFromFirstHeader() {
  const std::optional<std::uint64_t> first = FindLocalHeader(0);
  if (!first) return {WalkStatus::kNotThisFormat, 0, {}};
  spanned_ = true;
  ArchiveWalkResult result = WalkLocal(*first, 0, "");
  result.next = NextVolume::kFollows;
  return result;
}

ArchiveWalkResult ZipWalker::Run() {
  ZipDirectoryPlace directory = FindZipDirectory(window_);
  if (disks_ == Disks::kJoined && directory.fault == ZipDirectoryFault::kOnEarlierDisk &&
      Signature(directory.start) == kZipCentralSignature) {
    directory.fault = ZipDirectoryFault::kNone;
  }
  if (directory.fault == ZipDirectoryFault::kNone) return WalkDirectory(directory);
  // The last disk of a set whose directory begins on an earlier one: every
  // member's header comes before the directory, on the disks before.
  if (disks_ == Disks::kLastOnly && directory.fault == ZipDirectoryFault::kOnEarlierDisk) {
    return {};
  }
  // No central directory: a piece of a spanned archive, or one cut short.
  std::uint64_t start = 0;
  if (const auto first = Signature(0); first == kZipDescriptorSignature || first == kSplitMarker) {
    start = 4;
    spanned_ = first == kZipDescriptorSignature;
  }
  ArchiveWalkResult result = WalkLocal(start, 0, "");
  if (result.status == WalkStatus::kComplete && !spanned_) {
    result = Damaged(window_.Size(), "no central directory");
  }
  if (spanned_) result.next = NextVolume::kFollows;
  return result;
}

}  // namespace

bool LooksLikeZip(ByteSource& source) {
  std::array<std::uint8_t, 8> head{};
  const std::size_t length = static_cast<std::size_t>(std::min<std::uint64_t>(source.Size(), 8));
  if (length < 4 || !source.ReadAt(0, std::span(head).first(length))) return false;
  const std::uint32_t first = Little32(head, 0);
  if (first == kZipLocalSignature) return true;
  if (first == kZipEndSignature) return source.Size() >= kEndSize;
  if ((first == kZipDescriptorSignature || first == kSplitMarker) && length == 8 &&
      Little32(head, 4) == kZipLocalSignature) {
    return true;
  }
  // A later piece of a spanned archive, or bytes put before an archive:
  // an end record without a comment closes the file.
  std::array<std::uint8_t, 4> end{};
  return source.Size() >= kEndSize && source.ReadAt(source.Size() - kEndSize, end) &&
         Little32(end, 0) == kZipEndSignature;
}

ArchiveWalkResult WalkZip(ByteSource& source, ArchiveMemberSink& sink) {
  ZipWalker walker(source, sink);
  return walker.Run();
}

std::optional<ZipSetDisks> ReadZipSetDisks(ByteSource& source) {
  ByteWindow window(source);
  const ZipDirectoryPlace place = FindZipDirectory(window);
  if (place.fault == ZipDirectoryFault::kNoEndRecord) return std::nullopt;
  return ZipSetDisks{place.thisDisk, place.directoryDisk};
}

bool EndsWithZipDirectory(ByteSource& source) {
  ByteWindow window(source);
  return FindZipDirectory(window).fault == ZipDirectoryFault::kNone;
}

ArchiveWalkResult WalkZipLastDisk(ByteSource& source, ArchiveMemberSink& sink) {
  ZipWalker walker(source, sink, ZipWalker::Disks::kLastOnly);
  return walker.Run();
}

ArchiveWalkResult WalkZipMiddlePiece(ByteSource& source, ArchiveMemberSink& sink) {
  ZipWalker walker(source, sink);
  return walker.RunFromFirstHeader();
}

ArchiveWalkResult WalkZipJoinedPieces(ByteSource& joined, ArchiveMemberSink& sink) {
  ZipWalker walker(joined, sink, ZipWalker::Disks::kJoined);
  return walker.Run();
}

}  // namespace mirnovet
