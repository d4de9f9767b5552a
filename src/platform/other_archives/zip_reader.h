// Lists the members of a ZIP archive from its central directory, and from
// its local headers where the central directory is missing or damaged.
// Nothing is decompressed; ZIP64 sizes are read; an encrypted or spanned
// archive is listed as far as its headers go.
#pragma once

#include <cstdint>
#include <optional>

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
// A piece without a central directory that begins with the marker of a
// spanned archive says, in the result's `next`, that another volume follows;
// its last member, when its data goes on there, is the first piece of it
// (MemberPiece::kFirst).
ArchiveWalkResult WalkZip(ByteSource& source, ArchiveMemberSink& sink);

// The disks of a spanned or split set that the end record at the file's end
// names, from 0: `last` is the disk the record is on, the set's last.
// Nothing for a file without an end record; both 0 for an archive of one
// piece.
struct ZipSetDisks {
  std::uint32_t last = 0;
  std::uint32_t directory = 0;  // the disk the central directory starts on
};
std::optional<ZipSetDisks> ReadZipSetDisks(ByteSource& source);

// Whether the file ends with an end record whose central directory is
// there, wherever the archive begins (bytes put before it included).
bool EndsWithZipDirectory(ByteSource& source);

// The last piece of a spanned set read alone: like WalkZip, but of the
// central directory only the members whose local header is on the disk
// that holds the directory's end, the others being on the disks before;
// none when the directory begins on an earlier disk.
ArchiveWalkResult WalkZipLastDisk(ByteSource& source, ArchiveMemberSink& sink);

// A piece of a spanned or split set that begins inside a member's data (a
// middle piece, each on a disk of its own): the members whose local header
// is on it, from the first such header found, the last of them as far as
// its header tells (and the first piece of it) when its data goes on on the
// next piece. The result's `next` says another piece follows;
// kNotThisFormat when no local header an archiver would write is found in it.
ArchiveWalkResult WalkZipMiddlePiece(ByteSource& source, ArchiveMemberSink& sink);

// A split set whose central directory begins on an earlier piece than the
// last: `joined` holds the pieces from the one the directory begins on to
// the last, one after another, and the directory is read across them.
ArchiveWalkResult WalkZipJoinedPieces(ByteSource& joined, ArchiveMemberSink& sink);

}  // namespace mirnovet
