// What the fuzz targets of the ZIP, LZH, ARJ and ZOO readers check of every
// member a walk gives: its listing line keeps its columns and holds no
// control character, and the damage, if any, lies within the bytes.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "platform/archives/arc_listing_format.h"
#include "platform/other_archives/listed_member.h"

namespace mirnovet::fuzzing {

class CheckingSink : public ListedMemberSink {
 public:
  void OnMember(const ListedMember& member) override {
    line_.clear();
    AppendMemberLine(member, line_);
    const std::size_t length = member.crcDigits == 8 ? kMemberLineLength + 4 : kMemberLineLength;
    if (line_.size() != length + 2 || line_.compare(length, 2, "\r\n") != 0) std::abort();
    for (std::size_t i = 0; i < length; ++i) {
      const auto byte = static_cast<unsigned char>(line_[i]);
      if (byte < 32 || byte == 127) std::abort();
    }
    if (line_.starts_with("----")) std::abort();
    ++members_;
    originalBytes_ += member.originalSize;
    compressedBytes_ += member.compressedSize;
  }

  void FormatTotals() {
    line_.clear();
    AppendTotalsLine(members_, originalBytes_, compressedBytes_, line_);
  }

 private:
  std::string line_;
  std::uint64_t members_ = 0;
  std::uint64_t originalBytes_ = 0;
  std::uint64_t compressedBytes_ = 0;
};

template <typename Walk>
void CheckWalk(Walk walk, const std::uint8_t* data, std::size_t size) {
  MemoryByteSource source(std::span<const std::uint8_t>(data, size));
  CheckingSink sink;
  const ArchiveWalkResult result = walk(source, sink);
  if (result.status == WalkStatus::kDamaged &&
      (result.damageOffset > size || result.damage.empty())) {
    std::abort();
  }
  sink.FormatTotals();
}

}  // namespace mirnovet::fuzzing
