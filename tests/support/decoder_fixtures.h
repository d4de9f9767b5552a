// What the member decoders' ZIP and LZH tests share (with the collecting
// sink of decoded_bytes.h): sample contents that exercise a decoder's every path, and the members
// of a real ZIP archive found through its central directory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/base/little_endian.h"
#include "platform/decoders/member_decoder.h"
#include "support/arc_bytes.h"
#include "support/decoded_bytes.h"

namespace mirnovet::testing {

// About `size` bytes of text, runs and noise: long matches, literals of
// every value, and stretches no compressor can shrink.
inline std::string SampleContent(std::size_t size) {
  std::string text;
  std::uint32_t state = 12345;
  while (text.size() < size) {
    state = state * 1103515245u + 12345u;
    switch ((state >> 16) % 4) {
      case 0:
        text += "The quick brown fox jumps over the lazy dog " + std::to_string(text.size()) + "\n";
        break;
      case 1:
        text.append((state >> 8) % 300, static_cast<char>('A' + (state >> 24) % 26));
        break;
      default:
        for (int i = 0; i < 64; ++i) {
          state = state * 1103515245u + 12345u;
          text += static_cast<char>(state >> 24);
        }
    }
  }
  text.resize(size);
  return text;
}

// One member as the central directory describes it.
struct ZipEntry {
  std::string name;
  unsigned method = 0;
  std::uint16_t flags = 0;
  std::uint32_t crc = 0;
  std::uint64_t packedOffset = 0;  // just past the local header
  std::uint64_t packedSize = 0;
  std::uint64_t originalSize = 0;
};

// The members of a well-formed archive without ZIP64 fields.
inline std::vector<ZipEntry> ZipEntries(const Bytes& zip) {
  const std::span<const std::uint8_t> bytes(zip);
  std::size_t end = zip.size() - 22;
  while (Little32(bytes, end) != 0x06054B50) --end;
  const std::size_t count = Little16(bytes, end + 10);
  std::size_t at = Little32(bytes, end + 16);
  std::vector<ZipEntry> entries;
  for (std::size_t i = 0; i < count; ++i) {
    ZipEntry entry;
    entry.flags = Little16(bytes, at + 8);
    entry.method = Little16(bytes, at + 10);
    entry.crc = Little32(bytes, at + 16);
    entry.packedSize = Little32(bytes, at + 20);
    entry.originalSize = Little32(bytes, at + 24);
    const std::size_t nameLength = Little16(bytes, at + 28);
    entry.name.assign(zip.begin() + static_cast<std::ptrdiff_t>(at + 46),
                      zip.begin() + static_cast<std::ptrdiff_t>(at + 46 + nameLength));
    const std::size_t local = Little32(bytes, at + 42);
    entry.packedOffset = local + 30 + Little16(bytes, local + 26) + Little16(bytes, local + 28);
    entries.push_back(entry);
    at += 46 + nameLength + Little16(bytes, at + 30) + Little16(bytes, at + 32);
  }
  return entries;
}

// The request that decodes `entry` of `source`.
inline DecodeRequest ZipRequest(const ZipEntry& entry, ByteSource& source) {
  DecodeRequest request;
  request.packed = &source;
  request.packedOffset = entry.packedOffset;
  request.packedSize = entry.packedSize;
  request.originalSize = entry.originalSize;
  request.storedCrc = entry.crc;
  request.check = MemberCheck::kCrc32;
  request.method = entry.method;
  request.flags = entry.flags;
  return request;
}

}  // namespace mirnovet::testing
