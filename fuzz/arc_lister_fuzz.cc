// libFuzzer target: walks arbitrary bytes as an ARC archive in memory and
// formats every member found; aborts if a listing line loses its columns.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "platform/archives/arc_listing_format.h"
#include "platform/archives/arc_reader.h"

namespace {

class CheckingSink : public mirnovet::ArcMemberSink {
 public:
  void OnMember(const mirnovet::ArcMember& member) override {
    line_.clear();
    mirnovet::AppendMemberLine(member, line_);
    // A stored name may itself begin with hyphens; the line is still whole.
    if (line_.size() != mirnovet::kMemberLineLength + 2) std::abort();
    for (std::size_t i = 0; i < mirnovet::kMemberLineLength; ++i) {
      const auto byte = static_cast<unsigned char>(line_[i]);
      if (byte < 32 || byte == 127) std::abort();
    }
    ++members_;
    originalBytes_ += member.originalSize;
    compressedBytes_ += member.compressedSize;
  }

  void FormatTotals() {
    line_.clear();
    mirnovet::AppendTotalsLine(members_, originalBytes_, compressedBytes_, line_);
  }

 private:
  std::string line_;
  std::uint64_t members_ = 0;
  std::uint64_t originalBytes_ = 0;
  std::uint64_t compressedBytes_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  mirnovet::MemoryByteSource source(std::span<const std::uint8_t>(data, size));
  CheckingSink sink;
  const mirnovet::ArcWalkResult result = mirnovet::WalkArc(source, sink);
  if (result.status == mirnovet::ArcStatus::kDamaged && result.damageOffset > size) std::abort();
  sink.FormatTotals();
  return 0;
}
