// The search for an archive behind a program's code, and the walk that
// reads it through a source shifted to its start.
#include "platform/archives/self_extractor.h"

#include <algorithm>
#include <array>
#include <vector>

#include "platform/base/little_endian.h"
#include "platform/base/shifted_byte_source.h"
#include "platform/other_archives/arj_reader.h"
#include "platform/other_archives/lzh_reader.h"
#include "platform/other_archives/zip_reader.h"

namespace mirnovet {
namespace {

constexpr std::uint64_t kSearchLength = 512 * 1024;
constexpr std::size_t kChunk = 16 * 1024;
constexpr std::uint64_t kPage = 512;

// Where an MZ program's image ends: the pages it takes, less the bytes of
// the last page it does not use; 0 for a file without an MZ header (a
// .COM), or one whose header claims more than the file holds.
std::uint64_t ImageEnd(ByteSource& source) {
  std::array<std::uint8_t, 6> header{};
  if (source.Size() < header.size() || !source.ReadAt(0, header)) return 0;
  if (!((header[0] == 'M' && header[1] == 'Z') || (header[0] == 'Z' && header[1] == 'M'))) {
    return 0;
  }
  const std::uint64_t lastPage = Little16(header, 2);
  const std::uint64_t pages = Little16(header, 4);
  if (pages == 0) return 0;
  std::uint64_t end = pages * kPage;
  if (lastPage != 0 && lastPage < kPage) end -= kPage - lastPage;
  return end <= source.Size() ? end : 0;
}

// Whether an ARJ or LZH archive begins at `at`: the format found, or
// nothing.
std::optional<ArchiveFormat> ArchiveAt(ByteSource& source, std::uint64_t at) {
  ShiftedByteSource shifted(source, at);
  if (BeginsWithArjArchiveHeader(shifted)) return ArchiveFormat::kArj;
  if (LooksLikeLzh(shifted)) return ArchiveFormat::kLzh;
  return std::nullopt;
}

// A byte that may begin an ARJ header, or stand two before an LZH
// header's method.
bool MayBegin(std::span<const std::uint8_t> chunk, std::size_t i) {
  if (chunk[i] == 0x60) return i + 1 < chunk.size() && chunk[i + 1] == 0xEA;
  return i + 7 <= chunk.size() && chunk[i + 2] == '-' && chunk[i + 3] == 'l' && chunk[i + 6] == '-';
}

}  // namespace

std::optional<EmbeddedArchive> FindEmbeddedArchive(ByteSource& source) {
  if (EndsWithZipDirectory(source)) return EmbeddedArchive{ArchiveFormat::kZip, 0};
  const std::uint64_t start = ImageEnd(source);
  const std::uint64_t end = std::min(source.Size(), start + kSearchLength);
  std::vector<std::uint8_t> buffer;
  // Chunks overlap by a header's first bytes, so none is missed between.
  constexpr std::size_t kOverlap = 8;
  for (std::uint64_t at = start; at < end; at += kChunk) {
    const std::size_t length =
        static_cast<std::size_t>(std::min<std::uint64_t>(source.Size() - at, kChunk + kOverlap));
    buffer.resize(length);
    if (!source.ReadAt(at, buffer)) return std::nullopt;
    const std::size_t last = std::min<std::size_t>(length, kChunk);
    for (std::size_t i = 0; i < last; ++i) {
      if (!MayBegin(buffer, i)) continue;
      if (const std::optional<ArchiveFormat> format = ArchiveAt(source, at + i)) {
        return EmbeddedArchive{*format, at + i};
      }
    }
  }
  return std::nullopt;
}

bool HoldsEmbeddedArchive(ByteSource& source) {
  return FindEmbeddedArchive(source).has_value();
}

namespace {

// Moves the offsets a walk over the shifted bytes reports to the file's.
class ShiftingSink final : public ArchiveMemberSink {
 public:
  ShiftingSink(ArchiveMemberSink& sink, std::uint64_t offset) : sink_(sink), offset_(offset) {}
  void OnMember(const ArchiveMember& member) override {
    ArchiveMember shifted = member;
    shifted.headerOffset += offset_;
    if (shifted.dataOffset != kDataOffsetUnknown) shifted.dataOffset += offset_;
    sink_.OnMember(shifted);
  }

 private:
  ArchiveMemberSink& sink_;
  std::uint64_t offset_;
};

}  // namespace

ArchiveWalkResult WalkEmbeddedArchive(ByteSource& source, ArchiveMemberSink& sink) {
  const std::optional<EmbeddedArchive> embedded = FindEmbeddedArchive(source);
  if (!embedded) {
    ArchiveWalkResult none;
    none.status = WalkStatus::kNotThisFormat;
    return none;
  }
  ShiftedByteSource shifted(source, embedded->offset);
  ShiftingSink shifting(sink, embedded->offset);
  ArchiveWalkResult result = FormatRow(embedded->format).walk(shifted, shifting);
  if (result.status == WalkStatus::kDamaged) result.damageOffset += embedded->offset;
  return result;
}

DecodeResult DecodeEmbeddedMember(const ArchiveMember& member, ByteSource& source,
                                  DecodedSink& sink) {
  // The walk moved the members' offsets to the file's, so the embedded
  // format's decode reads the file itself; only which format it is must be
  // found again.
  const std::optional<EmbeddedArchive> embedded = FindEmbeddedArchive(source);
  if (!embedded) return {DecodeStatus::kDataEndsEarly, 0, 0};
  const ArchiveDecode decode = FormatRow(embedded->format).decode;
  if (decode == nullptr) return {DecodeStatus::kUnsupportedMethod, 0, 0};
  return decode(member, source, sink);
}

}  // namespace mirnovet
