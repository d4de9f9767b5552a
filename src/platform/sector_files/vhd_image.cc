// Footer (big-endian): 0 "conectix" | 16 offset of the dynamic header (8) |
//   48 current size (8) | 60 disk type (4: 2 fixed, 3 dynamic, 4 differencing).
// Dynamic header: 0 "cxsparse" | 16 block table offset (8) | 28 table
//   entries (4) | 32 block size (4). A table entry is the block's first
//   sector (4), 0xFFFFFFFF when unallocated; the block's data follows its
//   sector bitmap, which takes whole sectors.
#include "platform/sector_files/vhd_image.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "platform/base/big_endian.h"

namespace mirnovet {
namespace {

constexpr std::uint64_t kSector = 512;
constexpr std::uint32_t kUnallocated = 0xFFFFFFFF;
constexpr std::uint32_t kDynamic = 3;
constexpr std::uint32_t kDifferencing = 4;
// Block sizes are powers of two; the format's default is 2 MiB.
constexpr std::uint32_t kMinBlock = 4096;
constexpr std::uint32_t kMaxBlock = 256 * 1024 * 1024;
// 2 TiB of 2 MiB blocks: the format's own limit.
constexpr std::uint32_t kMaxEntries = 1u << 20;

// Serves reads of the virtual disk by turning each offset into a block number and a place within
// the block, then looking the block up in the table held in memory. It relies on ProbeDynamicVhd
// for a nonzero block size.
class DynamicVhdSource : public ByteSource {
 public:
  DynamicVhdSource(std::unique_ptr<ByteSource> file, std::uint64_t size, std::uint32_t blockSize,
                   std::vector<std::uint32_t> table)
      : file_(std::move(file)), size_(size), blockSize_(blockSize), table_(std::move(table)) {
    // One bitmap bit per sector, rounded up to bytes and then to whole sectors: a 2 MiB block has
    // 4096 sectors, so 512 bytes, one sector; a 256 MiB block needs 128 sectors.
    const std::uint64_t bitmapBytes = (blockSize_ / kSector + 7) / 8;
    bitmapSectors_ = (bitmapBytes + kSector - 1) / kSector;
  }
  std::uint64_t Size() const override { return size_; }
  bool ReadAt(std::uint64_t offset, std::span<std::uint8_t> buffer) override {
    // Subtracting from the size, rather than adding offset and length, keeps a huge offset from
    // wrapping round.
    if (offset > size_ || buffer.size() > size_ - offset) return false;
    std::size_t done = 0;
    while (done < buffer.size()) {
      const std::uint64_t block = (offset + done) / blockSize_;
      const std::uint64_t within = (offset + done) % blockSize_;
      // A read that crosses a block boundary is split there, since neighbouring blocks may lie
      // anywhere in the file.
      const std::size_t count = static_cast<std::size_t>(
          std::min<std::uint64_t>(blockSize_ - within, buffer.size() - done));
      const std::span<std::uint8_t> part = buffer.subspan(done, count);
      const std::uint32_t first = block < table_.size() ? table_[block] : kUnallocated;
      if (first == kUnallocated) {
        std::fill(part.begin(), part.end(), std::uint8_t{0});
      } else if (!file_->ReadAt((first + bitmapSectors_) * kSector + within, part)) {
        return false;
      }
      done += count;
    }
    return true;
  }

 private:
  std::unique_ptr<ByteSource> file_;
  std::uint64_t size_;
  std::uint32_t blockSize_;
  std::vector<std::uint32_t> table_;
  std::uint64_t bitmapSectors_ = 1;
};

constexpr std::string_view kDamaged = "not a disk image: a damaged dynamic VHD";

}  // namespace

Unwrapped ProbeDynamicVhd(ImageFile& image) {
  std::unique_ptr<ByteSource>& file = image.bytes;
  const std::uint64_t size = file->Size();
  // Less than this cannot hold the 1024-byte header and the footer; it also keeps size - kSector
  // from wrapping.
  if (size < 3 * kSector) return {};
  std::array<std::uint8_t, kSector> footer{};
  if (!file->ReadAt(size - kSector, footer) || std::memcmp(footer.data(), "conectix", 8) != 0) {
    return {};
  }
  const std::uint32_t type = Big32(footer, 60);
  if (type == kDifferencing) {
    return Unwrapped::Failed("not a disk image: a differencing VHD, which needs its parent image");
  }
  if (type != kDynamic) return {};
  const std::uint64_t headerAt = Big64(footer, 16);
  const std::uint64_t diskSize = Big64(footer, 48);
  std::array<std::uint8_t, 1024> header{};
  // The bounds are tested in this order so that size - headerAt cannot wrap.
  if (headerAt > size || size - headerAt < header.size() || !file->ReadAt(headerAt, header) ||
      std::memcmp(header.data(), "cxsparse", 8) != 0) {
    return Unwrapped::Failed(std::string(kDamaged));
  }
  const std::uint64_t tableAt = Big64(header, 16);
  const std::uint32_t entries = Big32(header, 28);
  const std::uint32_t blockSize = Big32(header, 32);
  // These limits hold before anything is allocated, so the raw table takes at most 4 MiB. The disk
  // must fit its entries: three 2 MiB blocks allow at most 6 MiB.
  if (blockSize < kMinBlock || blockSize > kMaxBlock || (blockSize & (blockSize - 1)) != 0 ||
      entries > kMaxEntries || diskSize > std::uint64_t{entries} * blockSize || tableAt > size ||
      size - tableAt < std::uint64_t{entries} * 4) {
    return Unwrapped::Failed(std::string(kDamaged));
  }
  std::vector<std::uint8_t> raw(std::size_t{entries} * 4);
  if (!file->ReadAt(tableAt, raw)) return Unwrapped::Failed(std::string(kDamaged));
  std::vector<std::uint32_t> table(entries);
  for (std::size_t i = 0; i < entries; ++i) table[i] = Big32(raw, i * 4);
  // Only here does the file leave image.bytes, which is then null; every earlier return leaves it
  // in place.
  return Unwrapped::Disk(
      std::make_unique<DynamicVhdSource>(std::move(file), diskSize, blockSize, std::move(table)));
}

}  // namespace mirnovet
