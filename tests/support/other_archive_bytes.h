// Builds LZH, ZOO and ZIP64 archive bytes by hand for tests: Debian has no
// maker of LZH or ZOO archives, and no test can hold 4 GiB of data, so
// these are written field by field (and checked by lsar and lhasa where
// the tests use them).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/arc_bytes.h"

namespace mirnovet::testing {

inline std::uint16_t Crc16(const Bytes& data) {
  std::uint16_t crc = 0;
  for (std::uint8_t byte : data) {
    crc ^= byte;
    for (int bit = 0; bit < 8; ++bit) {
      crc = (crc & 1) != 0 ? static_cast<std::uint16_t>((crc >> 1) ^ 0xA001) : crc >> 1;
    }
  }
  return crc;
}

inline std::uint32_t Crc32(const Bytes& data) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (std::uint8_t byte : data) {
    crc ^= byte;
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) != 0 ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
  }
  return crc ^ 0xFFFFFFFFu;
}

inline std::uint16_t DosDate(int year, int month, int day) {
  return static_cast<std::uint16_t>(((year - 1980) << 9) | (month << 5) | day);
}

inline std::uint16_t DosTime(int hour, int minute, int second) {
  return static_cast<std::uint16_t>((hour << 11) | (minute << 5) | (second / 2));
}

struct LzhFields {
  int level = 0;
  std::string method = "-lh0-";
  std::string name = "A.TXT";  // level 0/1: the name field; level 2: the file name header
  std::string directory;       // level 2: a directory header (0xFF between components)
  Bytes data;
  std::uint32_t originalSize = 0;  // 0: the data's size
  std::uint16_t date = DosDate(1991, 3, 5);
  std::uint16_t time = DosTime(14, 7, 22);
  std::uint32_t unixTime = 668095642;  // level 2
  bool headerCrc = false;              // level 2: a common header with the header's CRC-16
};

// One member, stored: a header of the level asked for, then the data.
inline Bytes LzhMember(const LzhFields& f) {
  const std::uint32_t original =
      f.originalSize != 0 ? f.originalSize : static_cast<std::uint32_t>(f.data.size());
  Bytes bytes;
  if (f.level < 2) {
    Bytes body(f.method.begin(), f.method.end());
    PutLittle(body, f.data.size(), 4);
    PutLittle(body, original, 4);
    PutLittle(body, f.time, 2);
    PutLittle(body, f.date, 2);
    body.push_back(0x20);
    body.push_back(static_cast<std::uint8_t>(f.level));
    body.push_back(static_cast<std::uint8_t>(f.name.size()));
    body.insert(body.end(), f.name.begin(), f.name.end());
    PutLittle(body, Crc16(f.data), 2);
    if (f.level == 1) {
      body.push_back('M');
      PutLittle(body, 0, 2);  // no extended header
    }
    unsigned sum = 0;
    for (std::uint8_t byte : body) sum += byte;
    bytes.push_back(static_cast<std::uint8_t>(body.size()));
    bytes.push_back(static_cast<std::uint8_t>(sum));
    Append(bytes, body);
  } else {
    Bytes extended;
    auto add = [&extended](std::uint8_t type, const std::string& text) {
      PutLittle(extended, text.size() + 3, 2);
      extended.push_back(type);
      extended.insert(extended.end(), text.begin(), text.end());
    };
    if (f.headerCrc) add(0, std::string(2, '\0'));  // the CRC once the header is whole
    add(1, f.name);
    if (!f.directory.empty()) add(2, f.directory);
    PutLittle(extended, 0, 2);
    std::size_t total = 24 + extended.size();
    // A header whose size has a low byte of 0 would read as the archive's
    // end; LHA pads it by a byte.
    const bool pad = (total & 0xFF) == 0;
    if (pad) ++total;
    PutLittle(bytes, total, 2);
    bytes.insert(bytes.end(), f.method.begin(), f.method.end());
    PutLittle(bytes, f.data.size(), 4);
    PutLittle(bytes, original, 4);
    PutLittle(bytes, f.unixTime, 4);
    bytes.push_back(0x20);
    bytes.push_back(2);
    PutLittle(bytes, Crc16(f.data), 2);
    bytes.push_back('U');
    Append(bytes, extended);
    if (pad) bytes.push_back(0);
    if (f.headerCrc) {
      // The CRC-16 of the whole header, taken while its own field is 0.
      const std::uint16_t crc = Crc16(bytes);
      bytes[27] = static_cast<std::uint8_t>(crc);
      bytes[28] = static_cast<std::uint8_t>(crc >> 8);
    }
  }
  Append(bytes, f.data);
  return bytes;
}

// Members, then the zero byte that ends an LZH archive.
inline Bytes LzhArchive(const std::vector<LzhFields>& members) {
  Bytes bytes;
  for (const LzhFields& member : members) Append(bytes, LzhMember(member));
  bytes.push_back(0);
  return bytes;
}

struct ZooFields {
  std::string name = "A.TXT";  // the 8.3 name field
  Bytes data;
  std::uint32_t originalSize = 0;  // 0: the data's size
  std::uint8_t method = 0;
  bool deleted = false;
  std::uint16_t date = DosDate(1991, 3, 5);
  std::uint16_t time = DosTime(14, 7, 22);
};

inline void PutZooEntry(Bytes& bytes, const ZooFields& f, std::uint32_t next,
                        std::uint32_t dataOffset) {
  PutLittle(bytes, 0xFDC4A7DC, 4);
  bytes.push_back(1);
  bytes.push_back(f.method);
  PutLittle(bytes, next, 4);
  PutLittle(bytes, dataOffset, 4);
  PutLittle(bytes, f.date, 2);
  PutLittle(bytes, f.time, 2);
  PutLittle(bytes, Crc16(f.data), 2);
  PutLittle(bytes, f.originalSize != 0 ? f.originalSize : f.data.size(), 4);
  PutLittle(bytes, f.data.size(), 4);
  bytes.push_back(1);  // versions 1.0
  bytes.push_back(0);
  bytes.push_back(f.deleted ? 1 : 0);
  bytes.push_back(0);
  PutLittle(bytes, 0, 4);  // no comment
  PutLittle(bytes, 0, 2);
  std::string name = f.name;
  name.resize(13, '\0');
  bytes.insert(bytes.end(), name.begin(), name.end());
}

// The archive header, each entry followed by its data, and the entry with
// no next that ends the chain.
inline Bytes ZooArchive(const std::vector<ZooFields>& members) {
  constexpr std::size_t kHeader = 42;
  constexpr std::size_t kEntry = 51;
  std::string text = "ZOO 2.10 Archive.\x1A";
  text.resize(20, '\0');
  Bytes bytes(text.begin(), text.end());
  PutLittle(bytes, 0xFDC4A7DC, 4);
  PutLittle(bytes, kHeader, 4);
  PutLittle(bytes, static_cast<std::uint32_t>(-static_cast<std::int32_t>(kHeader)), 4);
  bytes.push_back(2);  // version 2.0 of the archive
  bytes.push_back(0);
  bytes.push_back(1);      // header type
  PutLittle(bytes, 0, 4);  // no archive comment
  PutLittle(bytes, 0, 2);
  bytes.push_back(0);
  for (const ZooFields& member : members) {
    const std::size_t at = bytes.size();
    const std::size_t dataOffset = at + kEntry;
    PutZooEntry(bytes, member, static_cast<std::uint32_t>(dataOffset + member.data.size()),
                static_cast<std::uint32_t>(dataOffset));
    Append(bytes, member.data);
  }
  ZooFields end;
  end.name.clear();
  PutZooEntry(bytes, end, 0, 0);
  return bytes;
}

struct ZipFields {
  std::string name = "A.TXT";
  Bytes data;                      // stored
  std::uint64_t originalSize = 0;  // 0: the data's size; above 4 GiB - 1 a ZIP64 field
  std::uint16_t date = DosDate(1991, 3, 5);
  std::uint16_t time = DosTime(14, 7, 22);
  std::uint32_t attributes = 0;
  bool zip64 = false;  // sizes and offsets in ZIP64 fields, the 32-bit ones all ones
};

inline ZipFields ZipMember(std::string name, Bytes data = {}, std::uint64_t originalSize = 0) {
  ZipFields fields;
  fields.name = std::move(name);
  fields.data = std::move(data);
  fields.originalSize = originalSize;
  return fields;
}

// A ZIP archive written field by field: local headers, the central
// directory and, when a member asks for ZIP64, the ZIP64 end record and
// its locator before the end record.
inline Bytes ZipArchive(const std::vector<ZipFields>& members) {
  Bytes bytes;
  Bytes directory;
  bool anyZip64 = false;
  for (const ZipFields& f : members) {
    const std::uint64_t original = f.originalSize != 0 ? f.originalSize : f.data.size();
    const bool zip64 = f.zip64 || original > 0xFFFFFFFFu;
    anyZip64 = anyZip64 || zip64;
    const std::uint64_t localOffset = bytes.size();
    Bytes extra;
    if (zip64) {
      PutLittle(extra, 1, 2);
      PutLittle(extra, 16, 2);
      PutLittle(extra, original, 8);
      PutLittle(extra, f.data.size(), 8);
    }
    const std::uint32_t crc = Crc32(f.data);
    PutLittle(bytes, 0x04034B50, 4);
    PutLittle(bytes, zip64 ? 45 : 10, 2);
    PutLittle(bytes, 0, 2);
    PutLittle(bytes, 0, 2);
    PutLittle(bytes, f.time, 2);
    PutLittle(bytes, f.date, 2);
    PutLittle(bytes, crc, 4);
    PutLittle(bytes, zip64 ? 0xFFFFFFFFu : f.data.size(), 4);
    PutLittle(bytes, zip64 ? 0xFFFFFFFFu : original, 4);
    PutLittle(bytes, f.name.size(), 2);
    PutLittle(bytes, extra.size(), 2);
    bytes.insert(bytes.end(), f.name.begin(), f.name.end());
    Append(bytes, extra);
    Append(bytes, f.data);
    Bytes centralExtra;
    if (zip64) {
      PutLittle(centralExtra, 1, 2);
      PutLittle(centralExtra, 24, 2);
      PutLittle(centralExtra, original, 8);
      PutLittle(centralExtra, f.data.size(), 8);
      PutLittle(centralExtra, localOffset, 8);
    }
    PutLittle(directory, 0x02014B50, 4);
    PutLittle(directory, zip64 ? 45 : 20, 2);  // made on MS-DOS
    PutLittle(directory, zip64 ? 45 : 10, 2);
    PutLittle(directory, 0, 2);
    PutLittle(directory, 0, 2);
    PutLittle(directory, f.time, 2);
    PutLittle(directory, f.date, 2);
    PutLittle(directory, crc, 4);
    PutLittle(directory, zip64 ? 0xFFFFFFFFu : f.data.size(), 4);
    PutLittle(directory, zip64 ? 0xFFFFFFFFu : original, 4);
    PutLittle(directory, f.name.size(), 2);
    PutLittle(directory, centralExtra.size(), 2);
    PutLittle(directory, 0, 2);
    PutLittle(directory, 0, 2);
    PutLittle(directory, 0, 2);
    PutLittle(directory, f.attributes, 4);
    PutLittle(directory, zip64 ? 0xFFFFFFFFu : localOffset, 4);
    directory.insert(directory.end(), f.name.begin(), f.name.end());
    Append(directory, centralExtra);
  }
  const std::uint64_t directoryOffset = bytes.size();
  Append(bytes, directory);
  if (anyZip64) {
    const std::uint64_t recordOffset = bytes.size();
    PutLittle(bytes, 0x06064B50, 4);
    PutLittle(bytes, 44, 8);
    PutLittle(bytes, 45, 2);
    PutLittle(bytes, 45, 2);
    PutLittle(bytes, 0, 4);
    PutLittle(bytes, 0, 4);
    PutLittle(bytes, members.size(), 8);
    PutLittle(bytes, members.size(), 8);
    PutLittle(bytes, directory.size(), 8);
    PutLittle(bytes, directoryOffset, 8);
    PutLittle(bytes, 0x07064B50, 4);
    PutLittle(bytes, 0, 4);
    PutLittle(bytes, recordOffset, 8);
    PutLittle(bytes, 1, 4);
  }
  PutLittle(bytes, 0x06054B50, 4);
  PutLittle(bytes, 0, 2);
  PutLittle(bytes, 0, 2);
  PutLittle(bytes, anyZip64 ? 0xFFFF : members.size(), 2);
  PutLittle(bytes, anyZip64 ? 0xFFFF : members.size(), 2);
  PutLittle(bytes, anyZip64 ? 0xFFFFFFFFu : directory.size(), 4);
  PutLittle(bytes, anyZip64 ? 0xFFFFFFFFu : directoryOffset, 4);
  PutLittle(bytes, 0, 2);
  return bytes;
}

}  // namespace mirnovet::testing
