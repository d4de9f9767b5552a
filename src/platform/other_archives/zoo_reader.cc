// The ZOO reader. The archive header: 0 text (20) | 20 tag 0xFDC4A7DC (4) |
// 24 offset of the first directory entry (4) | 28 its negation (4). A
// directory entry (little-endian): 0 tag (4) | 4 type | 5 method (0 stored,
// 1 LZW, 2 LZH) | 6 offset of the next entry (4) | 10 offset of the data
// (4) | 14 DOS date (2) | 16 DOS time (2) | 18 CRC-16 (2) | 20 size (4) |
// 24 packed size (4) | 28 versions (2) | 30 deleted (1) | 31 structure |
// 32 comment offset (4) | 36 comment size (2) | 38 8.3 name, NUL-ended (13).
// The chain ends at an entry whose next offset is 0, which is no member.
#include "platform/other_archives/zoo_reader.h"

#include <array>
#include <cstring>

#include "platform/base/little_endian.h"
#include "platform/other_archives/byte_window.h"
#include "platform/other_archives/dos_member_name.h"

namespace mirnovet {
namespace {

using Bytes = std::span<const std::uint8_t>;

constexpr std::uint32_t kTag = 0xFDC4A7DC;
constexpr std::size_t kArchiveHeader = 34;
constexpr std::size_t kEntry = 51;
constexpr std::size_t kNameField = 13;

std::string_view MethodName(std::uint8_t method) {
  switch (method) {
    case 0:
      return "Stored";
    case 1:
      return "LZW";
    case 2:
      return "LZH";
    default:
      return "Unknown";
  }
}

}  // namespace

bool LooksLikeZoo(ByteSource& source) {
  std::array<std::uint8_t, 24> head{};
  return source.Size() >= kArchiveHeader && source.ReadAt(0, head) && Little32(head, 20) == kTag;
}

ArchiveWalkResult WalkZoo(ByteSource& source, ArchiveMemberSink& sink) {
  ByteWindow window(source);
  const std::uint8_t* p = window.Fetch(0, kArchiveHeader);
  if (p == nullptr) return Damaged(0, "header cut short");
  const Bytes header(p, kArchiveHeader);
  std::uint64_t offset = Little32(header, 24);
  if (Little32(header, 20) != kTag ||
      static_cast<std::uint32_t>(offset + Little32(header, 28)) != 0) {
    return Damaged(0, "archive header damaged");
  }
  if (offset > window.Size()) return Damaged(0, "first entry past the end");
  ArchiveMember member;
  for (;;) {
    p = window.Fetch(offset, kEntry);
    if (p == nullptr) {
      return Damaged(offset, window.Holds(offset, kEntry) ? "read error" : "entry cut short");
    }
    const Bytes entry(p, kEntry);
    if (Little32(entry, 0) != kTag) return Damaged(offset, "no directory entry");
    const std::uint64_t next = Little32(entry, 6);
    if (next == 0) return {};
    // Entries follow one another forward; a chain that turns back would
    // never end.
    if (next <= offset) return Damaged(offset, "entry chain turns back");
    if (next > window.Size()) return Damaged(offset, "next entry past the end");
    const std::uint64_t dataOffset = Little32(entry, 10);
    const std::uint64_t packed = Little32(entry, 24);
    if (!window.Holds(dataOffset, packed)) return Damaged(offset, "packed size runs past the end");
    if (entry[30] == 0) {
      const auto* name = reinterpret_cast<const char*>(entry.data() + 38);
      const void* nul = std::memchr(name, 0, kNameField);
      const std::size_t nameLength =
          nul == nullptr ? kNameField
                         : static_cast<std::size_t>(static_cast<const char*>(nul) - name);
      member.headerOffset = offset;
      member.method = entry[5];
      member.methodName = MethodName(entry[5]);
      member.dataOffset = dataOffset;
      member.storedName = {name, nameLength};
      member.date = Little16(entry, 14);
      member.time = Little16(entry, 16);
      member.crc = Little16(entry, 18);
      member.originalSize = Little32(entry, 20);
      member.compressedSize = packed;
      member.nameLength = static_cast<std::uint8_t>(DosMemberName({name, nameLength}, member.name));
      sink.OnMember(member);
    }
    offset = next;
  }
}

}  // namespace mirnovet
