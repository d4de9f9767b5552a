// Lists the members of a ZOO archive by following its chain of directory
// entries; nothing is decompressed.
#pragma once

#include "platform/archive_members/archive_member.h"
#include "platform/base/byte_source.h"

namespace mirnovet {

// Whether the file holds ZOO's tag 0xFDC4A7DC at offset 20.
bool LooksLikeZoo(ByteSource& source);

// Hands every member that is not marked deleted to `sink`, named by the
// entry's 8.3 name, which is the name DOS's zoo wrote; that name is its
// stored name too (a long name in an entry's variable part is not read).
ArchiveWalkResult WalkZoo(ByteSource& source, ArchiveMemberSink& sink);

}  // namespace mirnovet
