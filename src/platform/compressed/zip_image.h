// A ZIP file (.zip, .imz) holding a disk image: its central directory, and
// one member unpacked through zlib into memory or an unlinked temporary file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/byte_source.h"
#include "platform/images/unwrapped.h"

namespace mirnovet {

struct ZipMember {
  std::string name;
  std::uint16_t flags = 0;
  std::uint16_t method = 0;  // 0 stored, 8 deflated
  std::uint32_t crc = 0;
  std::uint64_t packedSize = 0;
  std::uint64_t size = 0;
  std::uint64_t localHeader = 0;
  bool IsDirectory() const { return !name.empty() && name.back() == '/'; }
};

// The members of the central directory, in its order; nullopt when the
// bytes are no ZIP file (no end record in the last 64 KiB), and an empty
// list with `problem` set when the directory is damaged.
std::optional<std::vector<ZipMember>> ReadZipDirectory(ByteSource& zip, std::string& problem);

// The member's bytes, checked against its CRC. Failed (with the reason)
// when encrypted, packed by a method other than storing or deflating, or
// damaged.
Unwrapped UnpackZipMember(ByteSource& zip, const ZipMember& member);

}  // namespace mirnovet
