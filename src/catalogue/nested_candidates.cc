// The first-bytes look: the format table's bids over the prefix, and the
// marks disk images begin with.
#include "catalogue/nested_candidates.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

namespace mirnovet {
namespace {

// The prefix as the start of a source of the member's whole size: a bid
// that reads past the prefix is told no.
class PrefixSource final : public ByteSource {
 public:
  PrefixSource(std::span<const std::uint8_t> prefix, std::uint64_t size)
      : prefix_(prefix), size_(size) {}
  std::uint64_t Size() const override { return size_; }
  bool ReadAt(std::uint64_t offset, std::span<std::uint8_t> buffer) override {
    if (offset > prefix_.size() || buffer.size() > prefix_.size() - offset) return false;
    std::copy_n(prefix_.begin() + static_cast<std::ptrdiff_t>(offset), buffer.size(),
                buffer.begin());
    return true;
  }

 private:
  std::span<const std::uint8_t> prefix_;
  std::uint64_t size_;
};

bool Holds(std::span<const std::uint8_t> bytes, std::size_t at, std::string_view mark) {
  return at + mark.size() <= bytes.size() &&
         std::memcmp(bytes.data() + at, mark.data(), mark.size()) == 0;
}

bool MayBeImage(std::span<const std::uint8_t> prefix) {
  constexpr std::size_t kRawSector = 2352;
  constexpr std::size_t kIsoDescriptor = 16 * 2048 + 1;
  constexpr std::size_t kRawIsoDescriptor = 16 * kRawSector + 16 + 1;
  static constexpr std::array<std::uint8_t, 12> kCdSync = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                                           0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
  // The gzip and ZIP files a disk image comes in.
  if (Holds(prefix, 0, "\x1F\x8B\x08") || Holds(prefix, 0, "PK\x03\x04")) return true;
  if (prefix.size() < 512) return false;
  // A boot sector's end mark or jump, or DOS 1.x's FAT right after a boot
  // sector without either.
  const bool bootSector =
      (prefix[510] == 0x55 && prefix[511] == 0xAA) || prefix[0] == 0xEB || prefix[0] == 0xE9;
  const bool dosOneFat =
      prefix.size() > 514 && prefix[512] >= 0xF8 && prefix[513] == 0xFF && prefix[514] == 0xFF;
  const bool cdSync = std::equal(kCdSync.begin(), kCdSync.end(), prefix.begin());
  return bootSector || dosOneFat || cdSync || Holds(prefix, kIsoDescriptor, "CD001") ||
         Holds(prefix, kRawIsoDescriptor, "CD001") || Holds(prefix, 0, "IMD ") ||
         Holds(prefix, 0, "TD") || Holds(prefix, 0, "td") || Holds(prefix, 0, "conectix");
}

}  // namespace

bool MayHoldNested(std::span<const std::uint8_t> prefix, std::uint64_t size,
                   ArchiveFormats formats) {
  PrefixSource source(prefix, size);
  for (const ArchiveFormatRow& row : ArchiveFormatTable()) {
    if (row.bid != nullptr && formats.Has(row.format) && row.bid(source)) return true;
  }
  return MayBeImage(prefix);
}

}  // namespace mirnovet
