// Lists the members of an LZH (LHA) archive, header levels 0, 1 and 2,
// from its headers alone; nothing is decompressed.
#pragma once

#include "platform/archive_members/archive_member.h"
#include "platform/base/byte_source.h"

namespace mirnovet {

// Whether the first header looks like an LZH header: "-l??-" as its method
// at offset 2 and a header level of 0 to 3 at offset 20.
bool LooksLikeLzh(ByteSource& source);

// Hands every member (directory headers, method -lhd-, are none) to
// `sink`. Levels 0 and 1 carry the DOS stamp as stored; level 2 a Unix time,
// shown in this machine's local time as DOS's LHA showed it.
ArchiveWalkResult WalkLzh(ByteSource& source, ArchiveMemberSink& sink);

}  // namespace mirnovet
