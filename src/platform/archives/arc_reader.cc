// Walks ARC member headers: reads each header through the named layout
// below and skips the member data by its compressed size.
#include "platform/archives/arc_reader.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/base/little_endian.h"

namespace mirnovet {
namespace {

// One member header, all numbers little-endian:
//   offset size field
//        0    1 marker, always 0x1A
//        1    1 method (header type); 0 ends the archive, 30 opens a
//               subdirectory, 31 ends one
//        2   13 member name, NUL-terminated
//       15    4 compressed size: the data bytes that follow the header
//       19    2 DOS date
//       21    2 DOS time
//       23    2 CRC-16 of the original data
//       25    4 original size, absent for method 1
// The header is 29 bytes long, 25 for method 1.
namespace arc_header {
constexpr std::size_t kMarker = 0;
constexpr std::size_t kMethod = 1;
constexpr std::size_t kName = 2;
constexpr std::size_t kNameSize = 13;
constexpr std::size_t kCompressedSize = 15;
constexpr std::size_t kDate = 19;
constexpr std::size_t kTime = 21;
constexpr std::size_t kCrc = 23;
constexpr std::size_t kOriginalSize = 25;
constexpr std::size_t kOldSize = 25;  // method 1: no original size
constexpr std::size_t kSize = 29;
static_assert(kName + kNameSize == kCompressedSize && kCompressedSize + 4 == kDate &&
              kDate + 2 == kTime && kTime + 2 == kCrc && kCrc + 2 == kOriginalSize &&
              kOriginalSize == kOldSize && kOriginalSize + 4 == kSize);
}  // namespace arc_header

constexpr std::uint8_t kHeaderMarker = 0x1A;
constexpr std::uint8_t kEndOfArchive = 0;
constexpr std::uint8_t kOldStored = 1;
constexpr std::uint8_t kFirstInformationItem = 20;
constexpr std::uint8_t kLastInformationItem = 29;
constexpr std::uint8_t kSubdirectory = 30;
constexpr std::uint8_t kEndOfSubdirectory = 31;
// The most the walker reads at once. A small archive comes in one read;
// a larger one 64 KiB at a time, and memory stays the same whatever the size.
constexpr std::size_t kWindowSize = 64 * 1024;
// Once headers lie this far apart, a window would bring in mostly member
// data for a header or two, so the walker reads each header on its own.
constexpr std::uint64_t kFarApart = kWindowSize / 4;

bool IsInformationItem(std::uint8_t method) {
  return method >= kFirstInformationItem && method <= kLastInformationItem;
}

// The size of a header whose method byte is `method`.
std::size_t HeaderSize(std::uint8_t method) {
  return method == kOldStored ? arc_header::kOldSize : arc_header::kSize;
}

// Fills `member` from a whole header (HeaderSize of its method); false when
// the name has no NUL.
bool ParseHeader(std::span<const std::uint8_t> header, std::uint64_t offset,
                 ArchiveMember& member) {
  using namespace arc_header;
  member.headerOffset = offset;
  member.dataOffset = offset + header.size();
  member.method = header[kMethod];
  member.methodName = ArcMethodName(header[kMethod]);
  const std::span<const std::uint8_t> nameField = header.subspan(kName, kNameSize);
  const auto nul = std::ranges::find(nameField, std::uint8_t{0});
  if (nul == nameField.end()) return false;
  member.nameLength = static_cast<std::uint8_t>(nul - nameField.begin());
  std::memcpy(member.name, nameField.data(), member.nameLength);
  member.storedName = {reinterpret_cast<const char*>(nameField.data()), member.nameLength};
  member.compressedSize = Little32(header, kCompressedSize);
  member.date = Little16(header, kDate);
  member.time = Little16(header, kTime);
  member.crc = Little16(header, kCrc);
  member.originalSize =
      member.method == kOldStored ? member.compressedSize : Little32(header, kOriginalSize);
  return true;
}

// The walk's state: where the next header starts and, for every open
// subdirectory, the offset where its data ends.
class Walker {
 public:
  Walker(ByteSource& source, ArchiveMemberSink& sink) : source_(source), sink_(sink) {}

  ArchiveWalkResult Run();

 private:
  enum class Step { kContinue, kDone };

  Step Next();
  Step Damage(ArcDamage damage);
  std::uint64_t End() const { return ends_.empty() ? source_.Size() : ends_.back(); }
  Step EndOfLevel(std::uint8_t method);
  Step Enter(const ArchiveMember& directory, std::uint64_t dataStart);
  const std::uint8_t* Fetch(std::size_t wanted);

  ByteSource& source_;
  ArchiveMemberSink& sink_;
  // The bytes [windowStart_, windowStart_ + windowLength_) of the source.
  std::unique_ptr<std::uint8_t[]> window_;
  const std::uint8_t* windowBytes_ = nullptr;  // in window_, or held by the source
  std::uint64_t windowStart_ = 0;
  std::size_t windowLength_ = 0;
  std::size_t windowCapacity_ = 0;
  std::uint64_t lastGap_ = 0;  // from the header before to the current one
  std::array<std::uint8_t, arc_header::kSize> single_{};
  std::uint64_t offset_ = 0;
  std::vector<std::uint64_t> ends_;
  ArchiveMember member_;
  ArchiveWalkResult result_;
};

ArchiveWalkResult Walker::Run() {
  if (source_.Size() == 0) return {WalkStatus::kEmpty, 0, {}};
  while (Next() == Step::kContinue) {
  }
  return result_;
}

Walker::Step Walker::Damage(ArcDamage damage) {
  result_ = Damaged(offset_, DescribeArcDamage(damage, static_cast<std::uint32_t>(ends_.size())));
  return Step::kDone;
}

// The `wanted` bytes at offset_, or null on a read error. They come from
// the window when it holds them; otherwise the window is refilled from
// offset_ on, up to the end of the source, so that the headers after this
// one come with it. Member data in the window is skipped over, never looked
// at. Where headers lie far apart, or where a window's read fails, the
// header is read alone, exactly its own bytes: a far header costs no read
// of the data before it, and a read error is reported at the very header
// whose bytes cannot be had, as when every header had its own read.
const std::uint8_t* Walker::Fetch(std::size_t wanted) {
  if (offset_ >= windowStart_ && offset_ - windowStart_ <= windowLength_ &&
      windowLength_ - (offset_ - windowStart_) >= wanted) {
    return windowBytes_ + (offset_ - windowStart_);
  }
  const std::uint64_t size = source_.Size();
  if (lastGap_ < kFarApart && size > offset_) {
    const std::size_t length =
        static_cast<std::size_t>(std::min<std::uint64_t>(size - offset_, kWindowSize));
    if (length > wanted) {
      windowLength_ = 0;
      if (const std::span<const std::uint8_t> held = source_.HeldAt(offset_, length);
          !held.empty()) {
        // Bytes the source holds already are looked at where they lie.
        windowBytes_ = held.data();
      } else {
        if (windowCapacity_ < length) {
          // Only as large as the file needs: the first window, from offset
          // 0, is the largest this walk will ask for.
          windowCapacity_ = length;
          window_ = std::make_unique_for_overwrite<std::uint8_t[]>(windowCapacity_);
        }
        windowBytes_ = source_.ReadAt(offset_, {window_.get(), length}) ? window_.get() : nullptr;
      }
      if (windowBytes_ != nullptr) {
        windowStart_ = offset_;
        windowLength_ = length;
        return windowBytes_;
      }
    }
  }
  if (!source_.ReadAt(offset_, {single_.data(), wanted})) return nullptr;
  return single_.data();
}

Walker::Step Walker::Next() {
  const std::uint64_t end = End();
  if (offset_ >= end) return Damage(ArcDamage::kNoEndMarker);
  // A whole header of the longer kind, or what is left of the file or
  // subdirectory.
  const std::uint64_t left = end - offset_;
  const std::size_t got =
      static_cast<std::size_t>(std::min<std::uint64_t>(left, arc_header::kSize));
  const std::uint8_t* fetched = Fetch(got);
  if (fetched == nullptr) return Damage(ArcDamage::kReadError);
  const std::span<const std::uint8_t> header{fetched, got};
  if (header[arc_header::kMarker] != kHeaderMarker) {
    if (offset_ == 0) {
      result_ = {WalkStatus::kNotThisFormat, 0, {}};
      return Step::kDone;
    }
    return Damage(ArcDamage::kNoHeaderMarker);
  }
  if (got <= arc_header::kMethod) return Damage(ArcDamage::kHeaderCutShort);
  const std::uint8_t method = header[arc_header::kMethod];
  if (method == kEndOfArchive || method == kEndOfSubdirectory) return EndOfLevel(method);

  const std::size_t headerSize = HeaderSize(method);
  if (got < headerSize) return Damage(ArcDamage::kHeaderCutShort);
  const bool named = ParseHeader(header.first(headerSize), offset_, member_);
  if (!named && !IsInformationItem(method)) return Damage(ArcDamage::kNameWithoutNul);
  const std::uint64_t dataStart = offset_ + headerSize;
  const std::uint32_t dataSize = Little32(header, arc_header::kCompressedSize);
  if (dataSize > end - dataStart) return Damage(ArcDamage::kSizePastEnd);
  if (method == kSubdirectory) return Enter(member_, dataStart);
  if (!IsInformationItem(method)) {
    member_.depth = static_cast<std::uint32_t>(ends_.size());
    sink_.OnMember(member_);
  }
  lastGap_ = headerSize + dataSize;
  offset_ = dataStart + dataSize;
  return Step::kContinue;
}

// An end marker closes the innermost open level. A subdirectory accepts its
// own archive end (0) as well as the end-of-subdirectory mark (31); the walk
// goes on where the subdirectory's data ends, so bytes left between its end
// marker and that point are skipped like an archive's trailing comment.
Walker::Step Walker::EndOfLevel(std::uint8_t method) {
  if (ends_.empty()) {
    if (method == kEndOfSubdirectory) return Damage(ArcDamage::kStrayEndOfSubdirectory);
    result_ = {};
    return Step::kDone;
  }
  offset_ = ends_.back();
  ends_.pop_back();
  return Step::kContinue;
}

Walker::Step Walker::Enter(const ArchiveMember& directory, std::uint64_t dataStart) {
  if (ends_.size() >= kMaxArcNesting) return Damage(ArcDamage::kNestedTooDeep);
  ends_.push_back(dataStart + directory.compressedSize);
  offset_ = dataStart;
  return Step::kContinue;
}

}  // namespace

ArchiveWalkResult WalkArc(ByteSource& source, ArchiveMemberSink& sink) {
  return Walker(source, sink).Run();
}

std::string_view DescribeArcDamage(ArcDamage damage, std::uint32_t depth) {
  const bool nested = depth > 0;
  switch (damage) {
    case ArcDamage::kNone:
      return "no damage";
    case ArcDamage::kNoHeaderMarker:
      return "no member header where one should start";
    case ArcDamage::kHeaderCutShort:
      return nested ? "header cut short by the end of its subdirectory"
                    : "header cut short by the end of the file";
    case ArcDamage::kNameWithoutNul:
      return "member name without NUL";
    case ArcDamage::kSizePastEnd:
      return nested ? "compressed size runs past the end of its subdirectory"
                    : "compressed size runs past the end of the file";
    case ArcDamage::kStrayEndOfSubdirectory:
      return "end of a subdirectory outside any subdirectory";
    case ArcDamage::kNestedTooDeep:
      return "subdirectories nested too deep";
    case ArcDamage::kNoEndMarker:
      return nested ? "subdirectory ends without its end marker"
                    : "archive ends without its end marker";
    case ArcDamage::kReadError:
      return "the file could not be read";
  }
  return "unknown damage";
}

std::string_view ArcMethodName(std::uint8_t method) {
  switch (method) {
    case 1:
    case 2:
      return "Stored";
    case 3:
      return "Packed";
    case 4:
      return "Squeezed";
    case 5:
    case 6:
    case 7:
    case 8:
      return "Crunched";
    case 9:
      return "Squashed";
    case 10:
      return "Crushed";
    case 11:
      return "Distilled";
    default:
      return "Unknown";
  }
}

}  // namespace mirnovet
