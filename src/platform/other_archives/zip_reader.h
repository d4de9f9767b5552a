// Lists the members of a ZIP archive from its central directory, and from
// its local headers where the central directory is missing or damaged.
// Nothing is decompressed; ZIP64 sizes are read; an encrypted or spanned
// archive is listed as far as its headers go.
#pragma once

#include "platform/archive_members/archive_member.h"
#include "platform/base/byte_source.h"

namespace mirnovet {

// Whether the first bytes look like a ZIP archive (a local header, the
// marker of a spanned or split archive, or the end record of an empty one).
bool LooksLikeZip(ByteSource& source);

// Hands every member (no directory entry, no volume label) to `sink`.
// A member listed from the central directory has its local header's offset
// as the directory gives it and its attributes, and kDataOffsetUnknown for
// its data, as its local header is not read; one listed from its local
// header has its data's offset and no attributes.
ArchiveWalkResult WalkZip(ByteSource& source, ArchiveMemberSink& sink);

}  // namespace mirnovet
