// The volumes of a multi-volume set read as one archive: an ARJ set
// (NAME.ARJ, NAME.A01, ...) from its first volume, a split or spanned ZIP
// (NAME.Z01, ..., NAME.ZIP) from its last, where they lie together in one
// directory; and a volume whose fellows lie elsewhere (one on each floppy)
// read as the piece it is.
#pragma once

#include <cstdint>
#include <string>

#include "platform/archive_members/archive_member.h"
#include "platform/archives/archive_formats.h"
#include "platform/base/byte_source.h"
#include "platform/files/file_system.h"

namespace mirnovet {

// Where the archive read stands among the volumes of a set.
enum class SetStanding : std::uint8_t {
  kAlone,  // an archive of one volume, or a set read whole with its fellows
  kPiece,  // a volume of a set whose other volumes are not beside it
};

struct SetWalk {
  ArchiveWalkResult result;
  SetStanding standing = SetStanding::kAlone;
};

// Walks the archive at `path` in `files`, already open as `first` and told
// to be of `format`, with the volumes of its set that lie beside it.
// A member split across volumes is given once: its pieces' packed and
// original sizes added, its CRC that of the whole, its other fields the
// first piece's. A volume of the set missing from the directory, after
// another volume was found there, is damage "volume NAME missing" at the
// set's offset (the bytes of the volumes before); `damageText` holds that
// text, and the result's damage views it. Archives of other formats, or of
// one volume, are walked as their row walks them.
SetWalk WalkVolumeSet(FileSystem& files, const std::string& path, ArchiveFormat format,
                      ByteSource& first, ArchiveMemberSink& sink, std::string& damageText);

}  // namespace mirnovet
