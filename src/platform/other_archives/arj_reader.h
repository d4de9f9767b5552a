// Lists the members of an ARJ archive from its headers; nothing is
// decompressed.
#pragma once

#include "platform/archive_members/archive_member.h"
#include "platform/base/byte_source.h"

namespace mirnovet {

// Whether the file begins with ARJ's header mark 0x60 0xEA.
bool LooksLikeArj(ByteSource& source);

// Whether the file begins with a whole ARJ archive header: the mark, a
// size that fits, the header's CRC-32 right and its file type the
// archive's. Stricter than LooksLikeArj, for finding an archive among
// other bytes (a self-extractor's program).
bool BeginsWithArjArchiveHeader(ByteSource& source);

// Hands every file member to `sink`: the archive's own header, directory
// entries, volume labels and chapter labels are no members.
ArchiveWalkResult WalkArj(ByteSource& source, ArchiveMemberSink& sink);

}  // namespace mirnovet
