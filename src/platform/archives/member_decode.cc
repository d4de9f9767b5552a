// The requests made from listed members, one function per format.
#include "platform/archives/member_decode.h"

#include <array>
#include <cstdint>

#include "platform/decoders/arc_member_decoder.h"
#include "platform/decoders/arj_member_decoder.h"
#include "platform/decoders/lzh_decoder.h"
#include "platform/decoders/zip_decoder.h"
#include "platform/decoders/zoo_member_decoder.h"
#include "platform/other_archives/byte_window.h"
#include "platform/other_archives/zip_directory.h"
#include "platform/other_archives/zip_signatures.h"

namespace mirnovet {
namespace {

// ZIP's local header: its flags at 6, the name's and the extra field's
// lengths at 26 and 28, the data after its 30 bytes and those two.
constexpr std::uint64_t kZipLocalHeaderSize = 30;
// ARJ's member header: the mark and the basic header's size, then the
// basic header, whose fifth byte holds the flags.
constexpr std::uint64_t kArjFlagsAt = 8;

std::uint16_t Little16(const std::uint8_t* bytes) {
  return static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8));
}

DecodeRequest BaseRequest(const ArchiveMember& member, ByteSource& archive, MemberCheck check) {
  DecodeRequest request;
  request.packed = &archive;
  request.packedOffset = member.dataOffset;
  request.packedSize = member.compressedSize;
  request.originalSize = member.originalSize;
  request.storedCrc = member.crc;
  request.check = check;
  request.method = member.method;
  request.methodName = member.methodName;
  return request;
}

// How far a ZIP's own offsets fall short of the file's: the bytes put
// before it (a self-extractor's code) where its offsets were left as the
// archive alone had them, as the place its directory was found less the
// place its end record claims (that record's offset field at 16, the ZIP64
// one's at 48). 0 where they agree or the archive cannot say.
std::uint64_t ZipOffsetsShortBy(ByteSource& archive) {
  ByteWindow window(archive);
  const ZipDirectoryPlace place = FindZipDirectory(window);
  if (place.fault != ZipDirectoryFault::kNone) return 0;
  const std::size_t width = place.zip64Count ? 8 : 4;
  const std::uint8_t* field =
      window.Fetch(place.recordOffset + (place.zip64Count ? 48 : 16), width);
  if (field == nullptr) return 0;
  std::uint64_t claimed = 0;
  for (std::size_t i = width; i-- > 0;) claimed = claimed << 8 | field[i];
  return place.start > claimed ? place.start - claimed : 0;
}

DecodeResult EndsEarly() {
  return {DecodeStatus::kDataEndsEarly, 0, 0};
}

}  // namespace

DecodeResult DecodeArcFamilyMember(const ArchiveMember& member, ByteSource& archive,
                                   DecodedSink& sink) {
  return DecodeArcMember(BaseRequest(member, archive, MemberCheck::kCrc16Arc), sink);
}

DecodeResult DecodeZipListedMember(const ArchiveMember& member, ByteSource& archive,
                                   DecodedSink& sink) {
  std::array<std::uint8_t, kZipLocalHeaderSize> local{};
  auto localAt = [&](std::uint64_t offset) {
    return archive.ReadAt(offset, local) &&
           (Little16(local.data()) | (std::uint32_t{Little16(local.data() + 2)} << 16)) ==
               kZipLocalSignature;
  };
  // Only where the local header is not where the directory says is the
  // end record looked at again: most archives never pay for it.
  std::uint64_t header = member.headerOffset;
  if (!localAt(header)) {
    const std::uint64_t shortBy = ZipOffsetsShortBy(archive);
    if (shortBy == 0 || !localAt(header += shortBy)) {
      return archive.ReadAt(member.headerOffset, local) ? DecodeResult{DecodeStatus::kCorruptData}
                                                        : EndsEarly();
    }
  }
  DecodeRequest request = BaseRequest(member, archive, MemberCheck::kCrc32);
  request.flags = Little16(local.data() + 6);
  request.packedOffset =
      header + kZipLocalHeaderSize + Little16(local.data() + 26) + Little16(local.data() + 28);
  return DecodeZipMember(request, sink);
}

DecodeResult DecodeLzhListedMember(const ArchiveMember& member, ByteSource& archive,
                                   DecodedSink& sink) {
  return DecodeLzhMember(BaseRequest(member, archive, MemberCheck::kCrc16Arc), sink);
}

DecodeResult DecodeArjListedMember(const ArchiveMember& member, ByteSource& archive,
                                   DecodedSink& sink) {
  std::array<std::uint8_t, 1> flags{};
  if (!archive.ReadAt(member.headerOffset + kArjFlagsAt, flags)) return EndsEarly();
  DecodeRequest request = BaseRequest(member, archive, MemberCheck::kCrc32);
  request.flags = flags[0];
  return DecodeArjMember(request, sink);
}

DecodeResult DecodeZooListedMember(const ArchiveMember& member, ByteSource& archive,
                                   DecodedSink& sink) {
  return DecodeZooMember(BaseRequest(member, archive, MemberCheck::kCrc16Arc), sink);
}

}  // namespace mirnovet
