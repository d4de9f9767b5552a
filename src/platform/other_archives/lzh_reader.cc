// The LZH reader. Headers (little-endian):
//   level 0 and 1: 0 header size (1, not counting these two bytes) |
//     1 checksum of the bytes after them (1) | 2 method "-lh5-" (5) |
//     7 packed size (4; level 1: extended headers included) | 11 size (4) |
//     15 DOS time (2) | 17 DOS date (2) | 19 attribute | 20 level |
//     21 name length | 22 name | CRC-16 (2); level 1 then: OS (1) and the
//     size of the first extended header (2)
//   level 2: 0 whole header size (2) | 2 method | 7 packed size | 11 size |
//     15 Unix time (4) | 19 attribute | 20 level | 21 CRC-16 | 23 OS |
//     24 size of the first extended header (2)
//   an extended header: type (1), data, the size of the next one (2); its
//     size counts all three. Type 1 holds the file name.
// A header size of 0 (one zero byte) ends the archive.
#include "platform/other_archives/lzh_reader.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/dos_stamp.h"
#include "platform/base/little_endian.h"
#include "platform/other_archives/byte_window.h"
#include "platform/other_archives/dos_member_name.h"

namespace mirnovet {
namespace {

using Bytes = std::span<const std::uint8_t>;

constexpr std::size_t kLevel0Fixed = 22;  // up to the name
constexpr std::size_t kLevel2Fixed = 26;
constexpr std::uint8_t kCommonHeader = 0;  // the header's CRC-16 (2)
constexpr std::uint8_t kFileNameHeader = 1;
constexpr std::uint8_t kDirectoryNameHeader = 2;
constexpr std::uint8_t kAttributeHeader = 0x40;  // DOS attributes (2)

bool IsMethod(Bytes header) {
  return header[2] == '-' && header[3] == 'l' && header[6] == '-';
}

// The CRC-16 (polynomial 0xA001) that LZH keeps of its data and, in a
// common header, of a level 2 header.
std::uint16_t Crc16(Bytes bytes) {
  std::uint16_t crc = 0;
  for (std::uint8_t byte : bytes) {
    crc ^= byte;
    for (int bit = 0; bit < 8; ++bit) {
      crc = (crc & 1) != 0 ? static_cast<std::uint16_t>((crc >> 1) ^ 0xA001) : crc >> 1;
    }
  }
  return crc;
}

// The length of a level 0 or 1 header, from its first byte.
std::size_t OldHeaderLength(Bytes fixed) {
  return std::size_t{fixed[0]} + 2;
}

// Whether a level 0 or 1 header is long enough for its name and the fields
// after it.
bool OldHeaderHoldsItsName(Bytes fixed) {
  const bool levelOne = fixed[20] == 1;
  return OldHeaderLength(fixed) >= kLevel0Fixed + fixed[21] + (levelOne ? 5u : 2u);
}

// Whether a whole level 0 or 1 header's checksum, its second byte, is the
// sum of its bytes from the third on.
bool ChecksumHolds(Bytes header) {
  unsigned sum = 0;
  for (std::size_t i = 2; i < header.size(); ++i) sum += header[i];
  return (sum & 0xFF) == header[1];
}

// Whether the extended headers of a whole level 2 header, from offset 24,
// each fit in it.
bool LevelTwoChainFits(Bytes header) {
  std::size_t at = 26;
  std::size_t nextSize = Little16(header, 24);
  while (nextSize != 0) {
    if (nextSize < 3 || at > header.size() || nextSize > header.size() - at) return false;
    const std::size_t following = Little16(header, at + nextSize - 2);
    at += nextSize;
    nextSize = following;
  }
  return true;
}

class LzhWalker {
 public:
  LzhWalker(ByteSource& source, ArchiveMemberSink& sink) : window_(source), sink_(sink) {}

  ArchiveWalkResult Run();

 private:
  // Reads the header at offset_, delivers its member and moves past its
  // data; a damage result when it cannot.
  std::optional<ArchiveWalkResult> Next();
  std::optional<ArchiveWalkResult> OldLevel(Bytes fixed);
  std::optional<ArchiveWalkResult> LevelTwo(Bytes fixed);
  // Walks extended headers from `at` while `nextSize` is not 0, reading
  // them through `fetch`; keeps the file name. False when one is damaged.
  template <typename Fetch>
  bool ExtendedHeaders(std::uint64_t at, std::uint16_t nextSize, std::uint64_t limit, Fetch fetch,
                       std::uint64_t& total);
  std::optional<ArchiveWalkResult> Finish(std::uint64_t dataStart, std::uint64_t packed);

  ByteWindow window_;
  ArchiveMemberSink& sink_;
  std::uint64_t offset_ = 0;
  ArchiveMember member_;
  std::array<char, 5> method_{};
  std::string name_;
  std::string directoryName_;                 // extended header 2, its parts ended by 0xFF
  std::string storedName_;                    // the directory and the name
  std::vector<std::uint8_t> levelTwoHeader_;  // kept while its extended headers are read
  std::size_t headerCrcAt_ = 0;  // in a level 2 header, where its common header keeps the CRC
  bool directory_ = false;
};

ArchiveWalkResult LzhWalker::Run() {
  for (;;) {
    if (offset_ == window_.Size()) return {};
    if (std::optional<ArchiveWalkResult> end = Next()) return *end;
  }
}

std::optional<ArchiveWalkResult> LzhWalker::Next() {
  const std::uint8_t* first = window_.Fetch(offset_, 1);
  if (first == nullptr) return Damaged(offset_, "read error");
  // A zero byte ends the archive at the end of the file; where the file
  // goes on, the zeros stand where a header should be (a part lost and
  // read as zeros), and what follows is not known to be no member.
  if (*first == 0) {
    if (offset_ + 1 == window_.Size()) return ArchiveWalkResult{};
    return Damaged(offset_, "zeros where a header should be");
  }
  const std::uint8_t* p = window_.Fetch(offset_, kLevel0Fixed);
  if (p == nullptr) {
    return Damaged(offset_,
                   window_.Holds(offset_, kLevel0Fixed) ? "read error" : "header cut short");
  }
  std::array<std::uint8_t, kLevel0Fixed> fixed;
  std::memcpy(fixed.data(), p, fixed.size());
  if (!IsMethod(fixed)) return Damaged(offset_, "no header here");
  std::memcpy(method_.data(), fixed.data() + 2, method_.size());
  directory_ = std::memcmp(method_.data(), "-lhd-", 5) == 0;
  member_ = ArchiveMember{};
  directoryName_.clear();
  member_.headerOffset = offset_;
  member_.methodName = std::string_view(method_.data(), method_.size());
  member_.attributes = fixed[19];
  member_.compressedSize = Little32(fixed, 7);
  member_.originalSize = Little32(fixed, 11);
  switch (fixed[20]) {
    case 0:
    case 1:
      return OldLevel(fixed);
    case 2:
      return LevelTwo(fixed);
    default:
      return Damaged(offset_, "header level not read");
  }
}

template <typename Fetch>
bool LzhWalker::ExtendedHeaders(std::uint64_t at, std::uint16_t nextSize, std::uint64_t limit,
                                Fetch fetch, std::uint64_t& total) {
  total = 0;
  while (nextSize != 0) {
    if (nextSize < 3 || at > limit || nextSize > limit - at) return false;
    const std::uint8_t* e = fetch(at, nextSize);
    if (e == nullptr) return false;
    if (e[0] == kFileNameHeader) name_.assign(reinterpret_cast<const char*>(e + 1), nextSize - 3u);
    if (e[0] == kCommonHeader && nextSize >= 5) headerCrcAt_ = static_cast<std::size_t>(at) + 1;
    if (e[0] == kDirectoryNameHeader) {
      directoryName_.assign(reinterpret_cast<const char*>(e + 1), nextSize - 3u);
    }
    if (e[0] == kAttributeHeader && nextSize >= 5)
      member_.attributes = Little16(Bytes(e, nextSize), 1);
    const std::uint16_t following = Little16(Bytes(e, nextSize), nextSize - 2u);
    at += nextSize;
    total += nextSize;
    nextSize = following;
  }
  return true;
}

std::optional<ArchiveWalkResult> LzhWalker::OldLevel(Bytes fixed) {
  const std::size_t headerLength = OldHeaderLength(fixed);
  const std::size_t nameLength = fixed[21];
  const bool levelOne = fixed[20] == 1;
  if (!OldHeaderHoldsItsName(fixed)) return Damaged(offset_, "header too short for its name");
  const std::uint8_t* p = window_.Fetch(offset_, headerLength);
  if (p == nullptr) return Damaged(offset_, "header cut short");
  const Bytes header(p, headerLength);
  if (!ChecksumHolds(header)) return Damaged(offset_, "header checksum wrong");
  name_.assign(reinterpret_cast<const char*>(p + kLevel0Fixed), nameLength);
  member_.time = Little16(header, 15);
  member_.date = Little16(header, 17);
  member_.crc = Little16(header, kLevel0Fixed + nameLength);
  std::uint64_t dataStart = offset_ + headerLength;
  std::uint64_t packed = member_.compressedSize;
  if (levelOne) {
    std::uint64_t extended = 0;
    const std::uint16_t nextSize = Little16(header, headerLength - 2);
    const bool whole = ExtendedHeaders(
        dataStart, nextSize, std::min(window_.Size(), dataStart + packed),
        [this](std::uint64_t at, std::size_t length) { return window_.Fetch(at, length); },
        extended);
    if (!whole) return Damaged(offset_, "extended header damaged");
    dataStart += extended;
    packed -= extended;
  }
  return Finish(dataStart, packed);
}

std::optional<ArchiveWalkResult> LzhWalker::LevelTwo(Bytes fixed) {
  const std::uint16_t headerLength = Little16(fixed, 0);
  if (headerLength < kLevel2Fixed) return Damaged(offset_, "header too short");
  const std::uint8_t* p = window_.Fetch(offset_, headerLength);
  if (p == nullptr) return Damaged(offset_, "header cut short");
  std::vector<std::uint8_t>& header = levelTwoHeader_;
  header.assign(p, p + headerLength);
  const DosStamp stamp = DosStampFromLocalTime(static_cast<std::time_t>(Little32(header, 15)));
  member_.date = stamp.date;
  member_.time = stamp.time;
  member_.crc = Little16(header, 21);
  name_.clear();
  headerCrcAt_ = 0;
  std::uint64_t extended = 0;
  const bool whole = ExtendedHeaders(
      kLevel2Fixed, Little16(header, 24), headerLength,
      [&header](std::uint64_t at, std::size_t) { return header.data() + at; }, extended);
  if (!whole) return Damaged(offset_, "extended header damaged");
  if (headerCrcAt_ != 0) {
    const std::uint16_t stored = Little16(header, headerCrcAt_);
    header[headerCrcAt_] = 0;
    header[headerCrcAt_ + 1] = 0;
    if (Crc16(header) != stored) return Damaged(offset_, "header CRC wrong");
  }
  return Finish(offset_ + headerLength, member_.compressedSize);
}

std::optional<ArchiveWalkResult> LzhWalker::Finish(std::uint64_t dataStart, std::uint64_t packed) {
  if (!window_.Holds(dataStart, packed)) return Damaged(offset_, "packed size runs past the end");
  member_.compressedSize = packed;
  member_.dataOffset = dataStart;
  if (!directory_) {
    // The directory header's parts end in 0xFF, the last one too where
    // LHa wrote it; where it does not, one goes between it and the name.
    storedName_.assign(directoryName_);
    if (!storedName_.empty() && static_cast<unsigned char>(storedName_.back()) != 0xFF) {
      storedName_.push_back('\xFF');
    }
    storedName_.append(name_);
    member_.storedName = storedName_;
    member_.nameLength = static_cast<std::uint8_t>(DosMemberName(name_, member_.name, true));
    sink_.OnMember(member_);
  }
  offset_ = dataStart + packed;
  return std::nullopt;
}

}  // namespace

bool LooksLikeLzh(ByteSource& source) {
  std::array<std::uint8_t, kLevel0Fixed> head{};
  if (source.Size() < head.size() || !source.ReadAt(0, head) || !IsMethod(head) || head[0] == 0) {
    return false;
  }
  // An ARC archive whose first member is named like "-lh0-.txt" holds
  // "-l" and "-" where an LZH header holds its method: the header must also
  // pass the checks its walk makes before it is taken for one.
  std::vector<std::uint8_t> header;
  switch (head[20]) {
    case 0:
    case 1:
      if (!OldHeaderHoldsItsName(head) || OldHeaderLength(head) > source.Size()) return false;
      header.resize(OldHeaderLength(head));
      return source.ReadAt(0, header) && ChecksumHolds(header);
    case 2:
      if (Little16(head, 0) < kLevel2Fixed || Little16(head, 0) > source.Size()) return false;
      header.resize(Little16(head, 0));
      return source.ReadAt(0, header) && LevelTwoChainFits(header);
    case 3:
      return Little16(head, 0) == 4;  // a level 3 header's unit of size
    default:
      return false;
  }
}

ArchiveWalkResult WalkLzh(ByteSource& source, ArchiveMemberSink& sink) {
  LzhWalker walker(source, sink);
  return walker.Run();
}

}  // namespace mirnovet
