// The requests made from listed members, one function per format.
#include "platform/archives/member_decode.h"

#include <array>
#include <cstdint>

#include "platform/decoders/arc_member_decoder.h"
#include "platform/decoders/arj_member_decoder.h"
#include "platform/decoders/lzh_decoder.h"
#include "platform/decoders/zip_decoder.h"
#include "platform/decoders/zoo_member_decoder.h"

namespace mirnovet {
namespace {

// ZIP's local header: its flags at 6, the name's and the extra field's
// lengths at 26 and 28, the data after its 30 bytes and those two.
constexpr std::uint64_t kZipLocalHeaderSize = 30;
constexpr std::uint32_t kZipLocalSignature = 0x04034B50;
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
  if (!archive.ReadAt(member.headerOffset, local)) return EndsEarly();
  const std::uint32_t signature =
      Little16(local.data()) | (std::uint32_t{Little16(local.data() + 2)} << 16);
  if (signature != kZipLocalSignature) return {DecodeStatus::kCorruptData, 0, 0};
  DecodeRequest request = BaseRequest(member, archive, MemberCheck::kCrc32);
  request.flags = Little16(local.data() + 6);
  request.packedOffset = member.headerOffset + kZipLocalHeaderSize + Little16(local.data() + 26) +
                         Little16(local.data() + 28);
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
