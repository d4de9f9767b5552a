// libFuzzer target: tells the format of arbitrary bytes and walks them with
// the walk of every row of the table of archive formats, formatting every
// member found; aborts if a listing line loses its columns or holds a
// control character, or if the damage lies outside the bytes. A new
// format's row is fuzzed with the others.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "platform/archives/arc_listing_format.h"
#include "platform/archives/archive_content.h"
#include "platform/archives/archive_formats.h"

namespace {

using mirnovet::ArchiveMember;

class CheckingSink : public mirnovet::ArchiveMemberSink {
 public:
  explicit CheckingSink(std::size_t size) : size_(size) {}

  void OnMember(const ArchiveMember& member) override {
    line_.clear();
    mirnovet::AppendMemberLine(member, line_);
    const std::size_t length = mirnovet::MemberLineLength(member.crcWidth);
    if (line_.size() != length + 2 || line_.compare(length, 2, "\r\n") != 0) std::abort();
    for (std::size_t i = 0; i < length; ++i) {
      const auto byte = static_cast<unsigned char>(line_[i]);
      if (byte < 32 || byte == 127) std::abort();
    }
    if (line_.starts_with("----")) std::abort();
    // Where the walk says the data starts, it has seen that offset.
    if (member.dataOffset != mirnovet::kDataOffsetUnknown && member.dataOffset > size_) {
      std::abort();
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
  std::size_t size_;
  std::string line_;
  std::uint64_t members_ = 0;
  std::uint64_t originalBytes_ = 0;
  std::uint64_t compressedBytes_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  {
    mirnovet::MemoryByteSource source(bytes);
    (void)mirnovet::IdentifyArchive(source);
  }
  for (const mirnovet::ArchiveFormatRow& row : mirnovet::ArchiveFormatTable()) {
    mirnovet::MemoryByteSource source(bytes);
    CheckingSink sink(size);
    const mirnovet::ArchiveWalkResult result = row.walk(source, sink);
    if (result.status == mirnovet::WalkStatus::kDamaged &&
        (result.damageOffset > size || result.damage.empty())) {
      std::abort();
    }
    sink.FormatTotals();
  }
  return 0;
}
