// One member of a ZIP, LZH, ARJ or ZOO archive as the verbose listing shows
// it, and what a walk over such an archive reports: the common ground of the
// readers, so that every format gives the lines an ARC archive gives.
#pragma once

#include <cstdint>
#include <string_view>

namespace mirnovet {

struct ListedMember {
  std::uint64_t headerOffset = 0;  // where the member's header starts
  std::uint64_t originalSize = 0;
  std::uint64_t compressedSize = 0;
  std::uint16_t date = 0;  // DOS date as stored (or as the local time shows it)
  std::uint16_t time = 0;  // DOS time
  std::uint32_t crc = 0;
  std::uint8_t crcDigits = 4;  // 4 for a CRC-16, 8 for a CRC-32
  std::string_view method;     // the method's name, at most 10 characters
  std::uint8_t nameLength = 0;
  char name[12] = {};  // the 8.3 name as DOS's extractor wrote it

  std::string_view Name() const { return {name, nameLength}; }
};

class ListedMemberSink {
 public:
  virtual ~ListedMemberSink() = default;
  virtual void OnMember(const ListedMember& member) = 0;
};

enum class WalkStatus : std::uint8_t {
  kComplete,
  kDamaged,  // the members before the damage were delivered
};

struct ArchiveWalkResult {
  WalkStatus status = WalkStatus::kComplete;
  std::uint64_t damageOffset = 0;
  std::string_view damage;  // a short phrase: "header cut short"
};

inline ArchiveWalkResult Damaged(std::uint64_t offset, std::string_view why) {
  return {WalkStatus::kDamaged, offset, why};
}

}  // namespace mirnovet
