// The volumes of a multi-volume set read as one archive: an ARJ set
// (NAME.ARJ, NAME.A01, ...) from its first volume, a split or spanned ZIP
// (NAME.Z01, ..., NAME.ZIP) from its last, where they lie together in one
// directory; and a volume whose fellows lie elsewhere (one on each floppy)
// read as the piece it is, a middle piece of a ZIP set included, and
// walked again alone so that the members lying whole on it can be checked.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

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

// Whether the name alone says the file is a piece of a split ZIP before its
// last: NAME.Z01 to NAME.Z99, in any case.
bool NamesAZipPiece(std::string_view path);

// A file that no format's bid took, read as a middle piece of a ZIP set on
// a disk of its own when it is one: it begins inside a member's data, and
// lists the members whose local headers are on it (see WalkZipMiddlePiece),
// standing as a piece. A file named as a piece (NamesAZipPiece) is one even
// when no header is on it, all of it lying inside one member's data. One
// named NAME.ZIP, as every disk of a spanned set may be, is one only when a
// header is found in it and its members from there read without damage:
// it is walked once to see that, without a word to `sink`. Nothing for any
// other file, and `sink` has been given nothing: it is no archive.
std::optional<SetWalk> WalkUnmarkedZipPiece(std::string_view path, ByteSource& source,
                                            ArchiveMemberSink& sink);

// A volume that stood as a piece (SetStanding::kPiece) when WalkVolumeSet
// or WalkUnmarkedZipPiece walked it, walked again alone: the same members
// in the same order, each whose data goes on to a later volume, or began
// on an earlier one, marked so (MemberPiece). `identified` is what the
// file's content was identified as, if anything; `format` is the format it
// was read as, ARJ or ZIP.
struct PieceWalk {
  ArchiveFormat format = ArchiveFormat::kZip;
  ArchiveWalkResult result;
};
PieceWalk WalkLonePiece(std::string_view path, std::optional<ArchiveFormat> identified,
                        ByteSource& source, ArchiveMemberSink& sink);

}  // namespace mirnovet
