// Walks ARC member headers. Layout of one header (little-endian):
//   0 marker 0x1A | 1 method | 2..14 name, NUL-terminated | 15 compressed size (4)
//   19 DOS date (2) | 21 DOS time (2) | 23 CRC-16 (2) | 25 original size (4, not in method 1)
#include "platform/archives/arc_reader.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <vector>

namespace mirnovet {
namespace {

constexpr std::uint8_t kHeaderMarker = 0x1A;
constexpr std::uint8_t kEndOfArchive = 0;
constexpr std::uint8_t kOldStored = 1;
constexpr std::uint8_t kFirstInformationItem = 20;
constexpr std::uint8_t kLastInformationItem = 29;
constexpr std::uint8_t kSubdirectory = 30;
constexpr std::uint8_t kEndOfSubdirectory = 31;
constexpr std::size_t kNameFieldSize = 13;
constexpr std::size_t kOldHeaderSize = 25;
constexpr std::size_t kHeaderSize = 29;
// The most the walker reads at once. A small archive comes in one read;
// a larger one 64 KiB at a time, and memory stays the same whatever the size.
constexpr std::size_t kWindowSize = 64 * 1024;
// Once headers lie this far apart, a window would bring in mostly member
// data for a header or two, so the walker reads each header on its own.
constexpr std::uint64_t kFarApart = kWindowSize / 4;

std::uint16_t Little16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

std::uint32_t Little32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

bool IsInformationItem(std::uint8_t method) {
  return method >= kFirstInformationItem && method <= kLastInformationItem;
}

// Fills `member` from a whole header; false when the name has no NUL.
bool ParseHeader(const std::uint8_t* header, std::uint64_t offset, ArcMember& member) {
  member.headerOffset = offset;
  member.method = header[1];
  const auto* nameField = header + 2;
  const void* nul = std::memchr(nameField, 0, kNameFieldSize);
  if (nul == nullptr) return false;
  member.nameLength = static_cast<std::uint8_t>(static_cast<const std::uint8_t*>(nul) - nameField);
  std::memcpy(member.name, nameField, member.nameLength);
  member.compressedSize = Little32(header + 15);
  member.date = Little16(header + 19);
  member.time = Little16(header + 21);
  member.crc = Little16(header + 23);
  member.originalSize = member.method == kOldStored ? member.compressedSize : Little32(header + 25);
  return true;
}

// The walk's state: where the next header starts and, for every open
// subdirectory, the offset where its data ends.
class Walker {
 public:
  Walker(ByteSource& source, ArcMemberSink& sink) : source_(source), sink_(sink) {}

  ArcWalkResult Run();

 private:
  enum class Step { kContinue, kDone };

  Step Next();
  Step Damage(ArcDamage damage);
  std::uint64_t End() const { return ends_.empty() ? source_.Size() : ends_.back(); }
  Step EndOfLevel(std::uint8_t method);
  Step Enter(const ArcMember& directory, std::uint64_t dataStart);
  const std::uint8_t* Fetch(std::size_t wanted);

  ByteSource& source_;
  ArcMemberSink& sink_;
  // The bytes [windowStart_, windowStart_ + windowLength_) of the source.
  std::unique_ptr<std::uint8_t[]> window_;
  std::uint64_t windowStart_ = 0;
  std::size_t windowLength_ = 0;
  std::size_t windowCapacity_ = 0;
  std::uint64_t lastGap_ = 0;  // from the header before to the current one
  std::array<std::uint8_t, kHeaderSize> single_{};
  std::uint64_t offset_ = 0;
  std::vector<std::uint64_t> ends_;
  ArcMember member_;
  ArcWalkResult result_;
};

ArcWalkResult Walker::Run() {
  if (source_.Size() == 0) return {.status = ArcStatus::kEmpty};
  while (Next() == Step::kContinue) {
  }
  return result_;
}

Walker::Step Walker::Damage(ArcDamage damage) {
  result_ = {.status = ArcStatus::kDamaged,
             .damage = damage,
             .damageOffset = offset_,
             .damageDepth = static_cast<std::uint32_t>(ends_.size())};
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
    return window_.get() + (offset_ - windowStart_);
  }
  const std::uint64_t size = source_.Size();
  if (lastGap_ < kFarApart && size > offset_) {
    const std::size_t length =
        static_cast<std::size_t>(std::min<std::uint64_t>(size - offset_, kWindowSize));
    if (length > wanted) {
      if (windowCapacity_ < length) {
        // Only as large as the file needs: the first window, from offset 0,
        // is the largest this walk will ask for.
        windowCapacity_ = length;
        window_ = std::make_unique_for_overwrite<std::uint8_t[]>(windowCapacity_);
      }
      windowLength_ = 0;
      if (source_.ReadAt(offset_, {window_.get(), length})) {
        windowStart_ = offset_;
        windowLength_ = length;
        return window_.get();
      }
    }
  }
  if (!source_.ReadAt(offset_, {single_.data(), wanted})) return nullptr;
  return single_.data();
}

Walker::Step Walker::Next() {
  const std::uint64_t end = End();
  if (offset_ >= end) return Damage(ArcDamage::kNoEndMarker);
  // A whole 29-byte header, or what is left of the file or subdirectory.
  const std::uint64_t left = end - offset_;
  const std::size_t got = static_cast<std::size_t>(std::min<std::uint64_t>(left, kHeaderSize));
  const std::uint8_t* header = Fetch(got);
  if (header == nullptr) return Damage(ArcDamage::kReadError);
  if (header[0] != kHeaderMarker) {
    if (offset_ == 0) {
      result_ = {.status = ArcStatus::kNotArc};
      return Step::kDone;
    }
    return Damage(ArcDamage::kNoHeaderMarker);
  }
  if (got < 2) return Damage(ArcDamage::kHeaderCutShort);
  const std::uint8_t method = header[1];
  if (method == kEndOfArchive || method == kEndOfSubdirectory) return EndOfLevel(method);

  const std::size_t headerSize = method == kOldStored ? kOldHeaderSize : kHeaderSize;
  if (got < headerSize) return Damage(ArcDamage::kHeaderCutShort);
  const bool named = ParseHeader(header, offset_, member_);
  if (!named && !IsInformationItem(method)) return Damage(ArcDamage::kNameWithoutNul);
  const std::uint64_t dataStart = offset_ + headerSize;
  const std::uint32_t dataSize = Little32(header + 15);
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
    result_ = {.status = ArcStatus::kComplete};
    return Step::kDone;
  }
  offset_ = ends_.back();
  ends_.pop_back();
  return Step::kContinue;
}

Walker::Step Walker::Enter(const ArcMember& directory, std::uint64_t dataStart) {
  if (ends_.size() >= kMaxArcNesting) return Damage(ArcDamage::kNestedTooDeep);
  ends_.push_back(dataStart + directory.compressedSize);
  offset_ = dataStart;
  return Step::kContinue;
}

}  // namespace

ArcWalkResult WalkArc(ByteSource& source, ArcMemberSink& sink) {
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

}  // namespace mirnovet
