// Walks the member headers of one ARC archive with as few reads as the layout
// allows: the benchmark floors and nothing else use it.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace mirnovet::bench {

struct MemberHeader {
  std::uint8_t method = 0;
  char name[13] = {};  // NUL-terminated, at most 12 characters
  std::uint32_t compressed = 0;
  std::uint32_t original = 0;
  std::uint16_t date = 0;
  std::uint16_t time = 0;
  std::uint16_t crc = 0;
};

inline std::uint16_t Le16(const unsigned char* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
inline std::uint32_t Le32(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// How the headers are read.
enum class Walk {
  kBuffered,   // 64 KiB at a time: a small archive takes one read()
  kPerHeader,  // one 29-byte pread per header, no byte of member data
};

// Calls `onMember(const MemberHeader&)` for each member of the archive open on
// `fd`, from offset 0, until the end marker, damage or the end of the file.
// Returns the number of members.
template <class OnMember>
int WalkArchive(int fd, Walk walk, OnMember&& onMember) {
  constexpr std::size_t kBuffer = 64 * 1024;
  constexpr std::size_t kHeader = 29;
  thread_local unsigned char buffer[kBuffer];
  const std::size_t chunk = walk == Walk::kBuffered ? kBuffer : kHeader;
  ssize_t got = ::pread(fd, buffer, chunk, 0);
  if (got <= 0) return 0;
  std::uint64_t bufferStart = 0;
  std::size_t bufferLength = static_cast<std::size_t>(got);
  // A regular file that gives less than was asked has given all it holds:
  // a small archive is walked from its one read.
  bool wholeRest = bufferLength < chunk;
  std::uint64_t offset = 0;
  int members = 0;
  for (;;) {
    if (offset + kHeader > bufferStart + bufferLength && !wholeRest) {
      // Near the end of the file a short read is expected: the end marker is 2 bytes.
      got = ::pread(fd, buffer, chunk, static_cast<off_t>(offset));
      if (got < 2) return members;
      bufferStart = offset;
      bufferLength = static_cast<std::size_t>(got);
      wholeRest = bufferLength < chunk;
    }
    if (offset - bufferStart >= bufferLength) return members;
    const unsigned char* h = buffer + (offset - bufferStart);
    const std::size_t available = bufferLength - static_cast<std::size_t>(offset - bufferStart);
    if (available < 2 || h[0] != 0x1A || h[1] == 0 || h[1] >= 30) return members;
    const std::size_t headerLength = h[1] == 1 ? 25 : kHeader;
    if (available < headerLength) return members;
    MemberHeader member;
    member.method = h[1];
    std::memcpy(member.name, h + 2, 12);
    member.name[12] = '\0';
    member.compressed = Le32(h + 15);
    member.date = Le16(h + 19);
    member.time = Le16(h + 21);
    member.crc = Le16(h + 23);
    member.original = h[1] == 1 ? member.compressed : Le32(h + 25);
    onMember(member);
    ++members;
    offset += headerLength + member.compressed;
  }
}

}  // namespace mirnovet::bench
