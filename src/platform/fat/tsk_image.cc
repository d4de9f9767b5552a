// The library reads an "external" image through three callbacks on a
// structure that starts with its own image record; ours adds the source.
#include "platform/fat/tsk_image.h"

#include <algorithm>
#include <cstdlib>

namespace mirnovet {
namespace {

constexpr unsigned kSectorSize = 512;

struct SourcedImage {
  TSK_IMG_INFO info;  // first, so the library's pointer is ours
  ByteSource* source;
};

ssize_t ReadSource(TSK_IMG_INFO* info, TSK_OFF_T offset, char* buffer, std::size_t length) {
  ByteSource& source = *reinterpret_cast<SourcedImage*>(info)->source;
  if (offset < 0) return -1;
  const auto start = static_cast<std::uint64_t>(offset);
  if (start >= source.Size()) return 0;
  const std::size_t count =
      static_cast<std::size_t>(std::min<std::uint64_t>(length, source.Size() - start));
  if (!source.ReadAt(start, {reinterpret_cast<std::uint8_t*>(buffer), count})) return -1;
  return static_cast<ssize_t>(count);
}

void FreeImage(TSK_IMG_INFO* info) {
  std::free(info);
}

void DescribeImage(TSK_IMG_INFO*, FILE*) {}

}  // namespace

TSK_IMG_INFO* TskImage::get() const {
  if (opened_) return info_;
  opened_ = true;
  ByteSource& source = *source_;
  if (source.Size() == 0) return nullptr;
  // The record holds the library's 2 MiB read cache, which it expects zeroed.
  auto* image = static_cast<SourcedImage*>(std::calloc(1, sizeof(SourcedImage)));
  if (image == nullptr) return nullptr;
  image->source = &source;
  info_ = tsk_img_open_external(image, static_cast<TSK_OFF_T>(source.Size()), kSectorSize,
                                ReadSource, FreeImage, DescribeImage);
  if (info_ == nullptr) std::free(image);
  return info_;
}

TskImage::~TskImage() {
  if (info_ != nullptr) tsk_img_close(info_);
}

std::vector<std::uint64_t> TskImage::MbrPartitionOffsets() const {
  std::vector<std::uint64_t> offsets;
  if (get() == nullptr) return offsets;
  TSK_VS_INFO* volumes = tsk_vs_open(info_, 0, TSK_VS_TYPE_DOS);
  if (volumes == nullptr) return offsets;
  // The library lists the partitions by where they start; DOS took the
  // primary table's in its order, then the logical ones down the chain of
  // extended tables (table 0 is the primary one).
  std::vector<const TSK_VS_PART_INFO*> parts;
  for (TSK_PNUM_T i = 0; i < volumes->part_count; ++i) {
    const TSK_VS_PART_INFO* part = tsk_vs_part_get(volumes, i);
    if (part == nullptr || (part->flags & TSK_VS_PART_FLAG_ALLOC) == 0) continue;
    parts.push_back(part);
  }
  std::stable_sort(parts.begin(), parts.end(), [](const auto* a, const auto* b) {
    return a->table_num != b->table_num ? a->table_num < b->table_num : a->slot_num < b->slot_num;
  });
  for (const TSK_VS_PART_INFO* part : parts) {
    offsets.push_back(static_cast<std::uint64_t>(part->start) * volumes->block_size);
  }
  tsk_vs_close(volumes);
  return offsets;
}

TskFileSystem OpenTskFat(const TskImage& image, std::uint64_t offset) {
  if (image.get() == nullptr) return {};
  TSK_FS_INFO* fs =
      tsk_fs_open_img(image.get(), static_cast<TSK_OFF_T>(offset), TSK_FS_TYPE_FAT_DETECT);
  if (fs == nullptr) return {};
  TskFileSystem owned(fs);
  if (fs->ftype != TSK_FS_TYPE_FAT12 && fs->ftype != TSK_FS_TYPE_FAT16 &&
      fs->ftype != TSK_FS_TYPE_FAT32) {
    return {};
  }
  return owned;
}

}  // namespace mirnovet
