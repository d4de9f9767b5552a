// The ARJ reader. Each header (little-endian): 0x60 0xEA | basic header
// size (2; 0 ends the archive, at most 2600) | the basic header | its
// CRC-32 (4) | extended headers, each a size (2), its bytes and a CRC-32,
// until a size of 0. The basic header: 0 size of its fixed part (1) |
// 5 method | 6 file type (0 binary, 1 text, 2 the archive's own header,
// 3 directory, 4 volume label, 5 chapter label) | 8 DOS time (2) | 10 DOS
// date (2) | 12 packed size (4) | 16 size (4) | 20 CRC-32 (4) | 26 access
// mode, DOS's attributes or a Unix mode (2) | then, from
// the end of the fixed part, the name and the comment, each ended by NUL.
// 3 is the host; on a Unix host the stamp at 8 is a Unix time (4).
// The member's packed data follows its headers. The first header is the
// archive's own.
#include "platform/other_archives/arj_reader.h"

#include <array>
#include <cstring>
#include <ctime>
#include <optional>
#include <string_view>

#include "platform/base/dos_stamp.h"
#include "platform/base/little_endian.h"
#include "platform/other_archives/byte_window.h"
#include "platform/other_archives/dos_member_name.h"

namespace mirnovet {
namespace {

using Bytes = std::span<const std::uint8_t>;

constexpr std::uint8_t kMark0 = 0x60;
constexpr std::uint8_t kMark1 = 0xEA;
constexpr std::size_t kMaxBasicHeader = 2600;
constexpr std::size_t kFixedPart = 30;
// Archives made on these hosts hold a Unix time where others hold a DOS
// stamp; DOS's ARJ showed it in local time.
constexpr std::uint8_t kUnixHost = 2;
constexpr std::uint8_t kNextHost = 8;
constexpr std::uint8_t kArchiveHeader = 2;
constexpr std::uint8_t kDirectory = 3;
constexpr std::uint8_t kVolumeLabel = 4;
constexpr std::uint8_t kChapterLabel = 5;
// The flags byte at 4: in the archive's own header, another volume follows;
// in a member's, the member goes on in the next volume (VOLUME), or began
// in the one before (EXTFILE).
constexpr std::uint8_t kVolumeFlag = 0x04;
constexpr std::uint8_t kExtFileFlag = 0x08;

MemberPiece PieceOf(std::uint8_t flags) {
  const bool goesOn = (flags & kVolumeFlag) != 0;
  if ((flags & kExtFileFlag) != 0) return goesOn ? MemberPiece::kMiddle : MemberPiece::kLast;
  return goesOn ? MemberPiece::kFirst : MemberPiece::kWhole;
}

std::uint32_t Crc32(Bytes bytes) {
  static const std::array<std::uint32_t, 256> kTable = [] {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t i = 0; i < 256; ++i) {
      std::uint32_t c = i;
      for (int bit = 0; bit < 8; ++bit) c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      table[i] = c;
    }
    return table;
  }();
  std::uint32_t crc = 0xFFFFFFFFu;
  for (std::uint8_t byte : bytes) crc = kTable[(crc ^ byte) & 0xFF] ^ (crc >> 8);
  return crc ^ 0xFFFFFFFFu;
}

std::string_view MethodName(std::uint8_t method) {
  switch (method) {
    case 0:
      return "Stored";
    case 1:
      return "Method 1";
    case 2:
      return "Method 2";
    case 3:
      return "Method 3";
    case 4:
      return "Method 4";
    default:
      return "Unknown";
  }
}

class ArjWalker {
 public:
  ArjWalker(ByteSource& source, ArchiveMemberSink& sink) : window_(source), sink_(sink) {}

  ArchiveWalkResult Run() {
    for (bool first = true;; first = false) {
      if (offset_ == window_.Size()) return Damaged(offset_, "no end of archive");
      if (std::optional<ArchiveWalkResult> end = Next(first)) {
        end->next = next_;
        return *end;
      }
    }
  }

 private:
  std::optional<ArchiveWalkResult> Next(bool archiveHeader);

  ByteWindow window_;
  ArchiveMemberSink& sink_;
  std::uint64_t offset_ = 0;
  NextVolume next_ = NextVolume::kNone;
  std::array<std::uint8_t, kMaxBasicHeader> basic_{};
  ArchiveMember member_;
};

std::optional<ArchiveWalkResult> ArjWalker::Next(bool archiveHeader) {
  const std::uint8_t* p = window_.Fetch(offset_, 4);
  if (p == nullptr) {
    return Damaged(offset_, window_.Holds(offset_, 4) ? "read error" : "header cut short");
  }
  if (p[0] != kMark0 || p[1] != kMark1) return Damaged(offset_, "no header mark");
  const std::uint16_t size = Little16(Bytes(p, 4), 2);
  if (size == 0) {
    if (archiveHeader) return Damaged(offset_, "no archive header");
    return ArchiveWalkResult{};
  }
  if (size > kMaxBasicHeader || size < kFixedPart) return Damaged(offset_, "header size wrong");
  p = window_.Fetch(offset_ + 4, std::size_t{size} + 4);
  if (p == nullptr) return Damaged(offset_, "header cut short");
  std::memcpy(basic_.data(), p, size);
  const Bytes basic(basic_.data(), size);
  if (Crc32(basic) != Little32(Bytes(p, std::size_t{size} + 4), size)) {
    return Damaged(offset_, "header CRC wrong");
  }
  std::uint64_t at = offset_ + 4 + size + 4;
  for (;;) {
    const std::uint8_t* e = window_.Fetch(at, 2);
    if (e == nullptr) return Damaged(offset_, "header cut short");
    const std::uint16_t extended = Little16(Bytes(e, 2), 0);
    at += 2;
    if (extended == 0) break;
    if (!window_.Holds(at, std::uint64_t{extended} + 4))
      return Damaged(offset_, "header cut short");
    at += std::uint64_t{extended} + 4;
  }
  const std::size_t fixed = basic[0];
  if (fixed < kFixedPart || fixed >= size) return Damaged(offset_, "header size wrong");
  const auto* nameStart = reinterpret_cast<const char*>(basic.data() + fixed);
  const void* nul = std::memchr(nameStart, 0, size - fixed);
  if (nul == nullptr) return Damaged(offset_, "name without NUL");
  const std::string_view name(nameStart, static_cast<const char*>(nul) - nameStart);
  const std::uint8_t type = basic[6];
  const std::uint64_t packed = archiveHeader ? 0 : Little32(basic, 12);
  if (!window_.Holds(at, packed)) return Damaged(offset_, "packed size runs past the end");
  if (archiveHeader) {
    if (type != kArchiveHeader) return Damaged(offset_, "no archive header");
    if ((basic[4] & kVolumeFlag) != 0) next_ = NextVolume::kFollows;
  } else if (type != kArchiveHeader && type != kDirectory && type != kVolumeLabel &&
             type != kChapterLabel) {
    member_.headerOffset = offset_;
    member_.method = basic[5];
    member_.methodName = MethodName(basic[5]);
    if (basic[3] == kUnixHost || basic[3] == kNextHost) {
      const DosStamp stamp = DosStampFromLocalTime(static_cast<std::time_t>(Little32(basic, 8)));
      member_.time = stamp.time;
      member_.date = stamp.date;
    } else {
      member_.time = Little16(basic, 8);
      member_.date = Little16(basic, 10);
    }
    member_.compressedSize = packed;
    member_.originalSize = Little32(basic, 16);
    member_.crc = Little32(basic, 20);
    member_.crcWidth = CrcWidth::k32;
    member_.attributes = Little16(basic, 26);
    member_.dataOffset = at;
    member_.piece = PieceOf(basic[4]);
    member_.storedName = name;
    member_.nameLength = static_cast<std::uint8_t>(DosMemberName(name, member_.name));
    sink_.OnMember(member_);
  }
  offset_ = at + packed;
  return std::nullopt;
}

}  // namespace

bool LooksLikeArj(ByteSource& source) {
  std::array<std::uint8_t, 4> head{};
  return source.Size() >= head.size() && source.ReadAt(0, head) && head[0] == kMark0 &&
         head[1] == kMark1 && Little16(head, 2) <= kMaxBasicHeader;
}

bool BeginsWithArjArchiveHeader(ByteSource& source) {
  std::array<std::uint8_t, 4 + kMaxBasicHeader + 4> header{};
  if (!LooksLikeArj(source)) return false;
  std::array<std::uint8_t, 4> head{};
  if (!source.ReadAt(0, head)) return false;
  const std::size_t size = Little16(head, 2);
  if (size < kFixedPart || source.Size() < 4 + size + 4) return false;
  const std::span<std::uint8_t> whole = std::span(header).first(4 + size + 4);
  if (!source.ReadAt(0, whole)) return false;
  const Bytes basic = Bytes(whole).subspan(4, size);
  return basic[6] == kArchiveHeader && Crc32(basic) == Little32(whole, 4 + size);
}

ArchiveWalkResult WalkArj(ByteSource& source, ArchiveMemberSink& sink) {
  ArjWalker walker(source, sink);
  return walker.Run();
}

}  // namespace mirnovet
