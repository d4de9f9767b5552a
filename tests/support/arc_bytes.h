// Builds ARC archive bytes by hand for tests: well-formed members, and the
// damaged headers that real archivers never write.
#pragma once

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace mirnovet::testing {

using Bytes = std::vector<std::uint8_t>;

struct HeaderFields {
  std::uint8_t method = 2;
  std::string name = "A.TXT";  // padded with NULs to 13 bytes; 13 bytes stay unterminated
  std::uint32_t compressedSize = 0;
  std::uint16_t date = (11 << 9) | (3 << 5) | 5;    // 03-05-91
  std::uint16_t time = (14 << 11) | (7 << 5) | 11;  // 14:07:22
  std::uint16_t crc = 0x1234;
  std::uint32_t originalSize = 0;
};

// ARC's run-length coding, as a packer stages data before its own coding:
// a run of 3 or more as byte, 0x90, count; a 0x90 itself as 0x90, 0.
inline Bytes RunLengthPack(const Bytes& data) {
  Bytes packed;
  for (std::size_t i = 0; i < data.size();) {
    if (data[i] == 0x90) {
      packed.insert(packed.end(), {0x90, 0});
      ++i;
      continue;
    }
    std::size_t run = 1;
    while (i + run < data.size() && data[i + run] == data[i] && run < 255) ++run;
    if (run >= 3) {
      packed.insert(packed.end(), {data[i], 0x90, static_cast<std::uint8_t>(run)});
    } else {
      packed.insert(packed.end(), data.begin() + static_cast<std::ptrdiff_t>(i),
                    data.begin() + static_cast<std::ptrdiff_t>(i + run));
    }
    i += run;
  }
  return packed;
}

// The first `length` bytes of `bytes`: an archive cut short.
inline Bytes Cut(const Bytes& bytes, std::size_t length) {
  return Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length));
}

// `bytes` with the byte at `at` set to `value`.
inline Bytes Patched(Bytes bytes, std::size_t at, std::uint8_t value) {
  bytes[at] = value;
  return bytes;
}

inline Bytes ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

inline void WriteBytes(const std::string& path, const Bytes& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

inline void PutLittle(Bytes& bytes, std::uint64_t value, int count) {
  for (int i = 0; i < count; ++i) bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// A header as fields say (25 bytes for method 1, else 29), without data.
inline Bytes Header(const HeaderFields& fields) {
  Bytes bytes{0x1A, fields.method};
  std::string name = fields.name;
  name.resize(13, '\0');
  bytes.insert(bytes.end(), name.begin(), name.end());
  PutLittle(bytes, fields.compressedSize, 4);
  PutLittle(bytes, fields.date, 2);
  PutLittle(bytes, fields.time, 2);
  PutLittle(bytes, fields.crc, 2);
  if (fields.method != 1) PutLittle(bytes, fields.originalSize, 4);
  return bytes;
}

inline void Append(Bytes& to, const Bytes& more) {
  to.insert(to.end(), more.begin(), more.end());
}

// A member whose compressed size matches `dataSize` bytes of filler data.
inline Bytes Member(std::string name, std::uint32_t dataSize, std::uint8_t method = 2) {
  Bytes bytes = Header({.method = method,
                        .name = std::move(name),
                        .compressedSize = dataSize,
                        .originalSize = dataSize * 2});
  bytes.resize(bytes.size() + dataSize, 0x55);
  return bytes;
}

inline Bytes EndMarker(std::uint8_t method = 0) {
  return {0x1A, method};
}

// `levels` subdirectories, one inside the other, with `inner` (members
// bytes) in the innermost; each ends with the end-of-subdirectory mark.
inline Bytes Nested(int levels, const Bytes& inner) {
  Bytes bytes;
  std::uint32_t size = static_cast<std::uint32_t>(inner.size());
  std::vector<std::uint32_t> sizes;
  for (int i = 0; i < levels; ++i) {
    size += 2;  // this level's end mark
    sizes.push_back(size);
    size += 29;  // this level's header, part of the enclosing level's data
  }
  for (int i = levels - 1; i >= 0; --i) {
    Append(bytes, Header({.method = 30, .name = "DIR", .compressedSize = sizes[i]}));
  }
  Append(bytes, inner);
  for (int i = 0; i < levels; ++i) Append(bytes, EndMarker(31));
  return bytes;
}

}  // namespace mirnovet::testing
