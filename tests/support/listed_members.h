// Test helpers for the archive readers: a sink that keeps what it is given,
// and a member's fields as the text the listing shows of them.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "platform/archive_members/archive_member.h"
#include "platform/base/byte_source.h"
#include "support/arc_bytes.h"

namespace mirnovet::testing {

// A member kept whole: its name and method outlive the walk.
struct KeptMember {
  std::string name;
  std::string method;
  std::uint64_t originalSize = 0;
  std::uint64_t compressedSize = 0;
  std::uint16_t date = 0;
  std::uint16_t time = 0;
  std::uint32_t crc = 0;
  std::string storedName;
  std::uint16_t methodNumber = 0;
  CrcWidth crcWidth = CrcWidth::k16;
  std::uint64_t headerOffset = 0;
  std::uint64_t dataOffset = 0;
  std::uint32_t attributes = 0;
  MemberPiece piece = MemberPiece::kWhole;

  // "MM-DD-YY HH:MM:SS" from the stamp's bits.
  std::string Stamp() const {
    char text[32];
    std::snprintf(text, sizeof text, "%02u-%02u-%02u %02u:%02u:%02u", (date >> 5) & 0x0Fu,
                  date & 0x1Fu, (1980u + (date >> 9)) % 100, time >> 11u, (time >> 5) & 0x3Fu,
                  (time & 0x1Fu) * 2);
    return text;
  }
};

class KeepingSink : public ArchiveMemberSink {
 public:
  void OnMember(const ArchiveMember& m) override {
    members.push_back({std::string(m.Name()), std::string(m.methodName), m.originalSize,
                       m.compressedSize, m.date, m.time, m.crc, std::string(m.storedName), m.method,
                       m.crcWidth, m.headerOffset, m.dataOffset, m.attributes, m.piece});
  }
  std::string Names() const {
    std::string names;
    for (const KeptMember& member : members) names += (names.empty() ? "" : " ") + member.name;
    return names;
  }
  std::vector<KeptMember> members;
};

template <typename Walk>
ArchiveWalkResult WalkBytes(Walk walk, const Bytes& bytes, KeepingSink& sink) {
  MemoryByteSource source(bytes);
  return walk(source, sink);
}

}  // namespace mirnovet::testing
