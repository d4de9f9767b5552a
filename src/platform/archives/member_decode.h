// Decoding one listed member of an archive: the member as its reader found
// it turned into the request its format's decoder takes, reading from the
// archive what the listing walk did not keep (ZIP's local header, ARJ's
// flags).
#pragma once

#include "platform/archive_members/archive_member.h"
#include "platform/base/byte_source.h"
#include "platform/decoders/member_decoder.h"

namespace mirnovet {

// Each decodes `member` of the archive in `archive` into `sink`, checking its
// length and CRC. A header that cannot be read gives kDataEndsEarly.
DecodeResult DecodeArcFamilyMember(const ArchiveMember& member, ByteSource& archive,
                                   DecodedSink& sink);
DecodeResult DecodeZipListedMember(const ArchiveMember& member, ByteSource& archive,
                                   DecodedSink& sink);
DecodeResult DecodeLzhListedMember(const ArchiveMember& member, ByteSource& archive,
                                   DecodedSink& sink);
DecodeResult DecodeArjListedMember(const ArchiveMember& member, ByteSource& archive,
                                   DecodedSink& sink);
DecodeResult DecodeZooListedMember(const ArchiveMember& member, ByteSource& archive,
                                   DecodedSink& sink);

}  // namespace mirnovet
