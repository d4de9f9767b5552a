// Archives inside self-extracting programs: a DOS program (.EXE, .COM)
// with a ZIP, ARJ or LZH archive after its own code, found where each
// format's extractor looks for it.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/archive_members/archive_member.h"
#include "platform/archives/archive_formats.h"
#include "platform/base/byte_source.h"

namespace mirnovet {

struct EmbeddedArchive {
  ArchiveFormat format;
  std::uint64_t offset;  // where the archive begins in the file
};

// The archive a program holds: a ZIP whose end record closes the file
// (offset 0: its reader finds the bytes before it), else the first ARJ
// archive header (its CRC right) or LZH member header (its checks passed)
// at or after the end of the program's image (an MZ header's pages less
// the last page's unused bytes; 0 without one), within the first 512 KiB
// from there. Nothing when the program holds none.
std::optional<EmbeddedArchive> FindEmbeddedArchive(ByteSource& source);

// The table's bid and walk for self-extractors: whether the file holds an
// archive, and its walk over the embedded archive's bytes, its offsets
// those of the file.
bool HoldsEmbeddedArchive(ByteSource& source);
ArchiveWalkResult WalkEmbeddedArchive(ByteSource& source, ArchiveMemberSink& sink);

// The table's decode for self-extractors: `member`, as WalkEmbeddedArchive
// gave it (its offsets the file's), decoded by the embedded archive's own
// format, found again as the bid finds it. A program that holds no archive
// gives kDataEndsEarly.
DecodeResult DecodeEmbeddedMember(const ArchiveMember& member, ByteSource& source,
                                  DecodedSink& sink);

}  // namespace mirnovet
