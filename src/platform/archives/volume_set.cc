// The walk of a set's volumes one after another, and the joining of the
// pieces of a member that crosses from one volume to the next.
#include "platform/archives/volume_set.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

#include "platform/archives/arc_file_source.h"
#include "platform/base/crc32_join.h"
#include "platform/other_archives/arj_reader.h"
#include "platform/other_archives/zip_reader.h"

namespace mirnovet {
namespace {

// ARJ numbers its volumes up to .A99, zip its pieces up to .Z99.
constexpr unsigned kMaxArjVolume = 99;
constexpr unsigned kMaxZipPiece = 99;

enum class LetterCase : std::uint8_t { kOfTheExtension, kTheOther };

// `path` with the last two letters of its extension replaced by the
// volume's number, in two digits, and the first letter of the extension
// replaced by `letter`, in the case the extension is in or the other:
// SET.ARJ, 3, 'A' gives SET.A03 (or SET.a03); split.zip, 1, 'Z' gives
// split.z01 (or split.Z01).
std::string VolumePath(const std::string& path, unsigned volume, char letter, LetterCase which) {
  const std::size_t slash = path.find_last_of("/\\");
  const std::size_t dot = path.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash) ||
      path.size() - dot != 4) {
    return {};
  }
  const bool lower =
      (path[dot + 1] >= 'a' && path[dot + 1] <= 'z') == (which == LetterCase::kOfTheExtension);
  std::array<char, 3> digits{};
  std::snprintf(digits.data(), digits.size(), "%02u", volume % 100);
  std::string named = path.substr(0, dot + 1);
  named.push_back(lower ? static_cast<char>(letter - 'A' + 'a') : letter);
  named.append(digits.data(), 2);
  return named;
}

// The name of a volume for people: its file name alone.
std::string_view FileName(const std::string& path) {
  const std::size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? std::string_view(path)
                                    : std::string_view(path).substr(slash + 1);
}

bool IsThere(FileSystem& files, const std::string& path) {
  EntryInfo info;
  return !path.empty() && files.LookUp(path, info, FileSystem::Links::kFollow) == 0 &&
         info.kind == EntryKind::kRegular;
}

// The path of a volume of the set that lies beside `path`: archivers on
// Unix name SET.ARJ's next volume SET.a01 and SPLIT.ZIP's first piece
// SPLIT.z01, so the other case is looked for too. Empty when neither is
// there.
std::string FindVolume(FileSystem& files, const std::string& path, unsigned volume, char letter) {
  for (LetterCase which : {LetterCase::kOfTheExtension, LetterCase::kTheOther}) {
    std::string named = VolumePath(path, volume, letter, which);
    if (IsThere(files, named)) return named;
  }
  return {};
}

ArchiveWalkResult MissingVolume(const std::string& path, std::uint64_t at, std::string& text) {
  text.assign("volume ").append(FileName(path)).append(" missing");
  return Damaged(at, text);
}

// Joins the pieces of each member before handing it on; a member whose
// last piece never comes is handed on as far as it went.
class PieceJoiner final : public ArchiveMemberSink {
 public:
  explicit PieceJoiner(ArchiveMemberSink& sink) : sink_(sink) {}

  void OnMember(const ArchiveMember& member) override {
    switch (member.piece) {
      case MemberPiece::kWhole:
        Flush();
        sink_.OnMember(member);
        return;
      case MemberPiece::kFirst:
        Flush();
        Hold(member);
        return;
      case MemberPiece::kMiddle:
      case MemberPiece::kLast:
        if (!held_) {
          Hold(member);  // the set was not read from its first volume
        } else {
          Add(member);
        }
        if (member.piece == MemberPiece::kLast) Flush();
        return;
    }
  }

  // Hands on the member still held, if any.
  void Flush() {
    if (!held_) return;
    held_ = false;
    sink_.OnMember(member_);
  }

 private:
  void Hold(const ArchiveMember& member) {
    member_ = member;
    name_.assign(member.storedName);
    member_.storedName = name_;
    held_ = true;
  }
  void Add(const ArchiveMember& piece) {
    member_.crc = JoinCrc32(member_.crc, piece.crc, piece.originalSize);
    member_.compressedSize += piece.compressedSize;
    member_.originalSize += piece.originalSize;
    member_.piece = piece.piece == MemberPiece::kLast ? MemberPiece::kWhole : MemberPiece::kFirst;
  }

  ArchiveMemberSink& sink_;
  ArchiveMember member_;
  std::string name_;
  bool held_ = false;
};

// Files read one after another as one source, for a directory that
// crosses from one piece of a split set to the next.
class JoinedFiles final : public ByteSource {
 public:
  // False, and the file not added, when it cannot be opened.
  bool Add(FileSystem& files, const std::string& path) {
    auto file = std::make_unique<ArcFile>(files, path);
    if (file->kind() != ArcFileKind::kRegular) return false;
    starts_.push_back(size_);
    size_ += file->Size();
    files_.push_back(std::move(file));
    return true;
  }
  std::uint64_t Size() const override { return size_; }
  bool ReadAt(std::uint64_t offset, std::span<std::uint8_t> buffer) override {
    if (offset > size_ || buffer.size() > size_ - offset) return false;
    while (!buffer.empty()) {
      const std::size_t i = static_cast<std::size_t>(
          std::upper_bound(starts_.begin(), starts_.end(), offset) - starts_.begin() - 1);
      const std::uint64_t within = offset - starts_[i];
      const std::size_t length = static_cast<std::size_t>(
          std::min<std::uint64_t>(buffer.size(), files_[i]->Size() - within));
      if (length == 0 || !files_[i]->ReadAt(within, buffer.first(length))) return false;
      buffer = buffer.subspan(length);
      offset += length;
    }
    return true;
  }

 private:
  std::vector<std::unique_ptr<ArcFile>> files_;
  std::vector<std::uint64_t> starts_;
  std::uint64_t size_ = 0;
};

// The number of the volume `path` names: 3 for SET.A03, 0 for SET.ARJ.
unsigned VolumeNumber(const std::string& path) {
  const std::size_t dot = path.rfind('.');
  if (dot == std::string::npos || path.size() - dot != 4) return 0;
  const std::string_view extension = std::string_view(path).substr(dot + 1);
  if (HeadVolumeExtension(extension).empty()) return 0;
  return static_cast<unsigned>((extension[1] - '0') * 10 + (extension[2] - '0'));
}

// An ARJ set from the volume `path` names (its first, or a later one on a
// floppy of its own), each next volume while the one before says another
// follows.
SetWalk WalkArjSet(FileSystem& files, const std::string& path, ByteSource& first,
                   ArchiveMemberSink& sink, std::string& damageText) {
  PieceJoiner joiner(sink);
  SetWalk walk{WalkArj(first, joiner)};
  std::uint64_t base = 0;
  std::uint64_t volumeSize = first.Size();
  const unsigned start = VolumeNumber(path);
  for (unsigned volume = start + 1;
       walk.result.status == WalkStatus::kComplete && walk.result.next == NextVolume::kFollows &&
       volume <= kMaxArjVolume;
       ++volume) {
    base += volumeSize;
    const std::string next = FindVolume(files, path, volume, 'A');
    if (next.empty()) {
      joiner.Flush();
      // Without even the next volume beside it, the volume stands alone
      // as the piece of a set whose volumes are on other disks.
      if (volume == start + 1) {
        walk.standing = SetStanding::kPiece;
      } else {
        walk.result = MissingVolume(VolumePath(path, volume, 'A', LetterCase::kOfTheExtension),
                                    base, damageText);
      }
      return walk;
    }
    ArcFile file(files, next);
    volumeSize = file.Size();
    walk.result = WalkArj(file, joiner);
    if (walk.result.status == WalkStatus::kDamaged) {
      walk.result.damageOffset += base;
    } else if (walk.result.status != WalkStatus::kComplete) {
      walk.result = Damaged(base, "volume is no ARJ archive");
    }
  }
  joiner.Flush();
  walk.result.next = NextVolume::kNone;
  return walk;
}

// A ZIP from its last piece: with the pieces before it beside it (a split
// archive, NAME.Z01 ...), its central directory lists every member whole;
// alone (a spanned archive, a piece on each floppy), it lists the members
// that begin on its own disk. The first piece of a spanned archive lists
// what it holds.
SetWalk WalkZipSet(FileSystem& files, const std::string& path, ByteSource& last,
                   ArchiveMemberSink& sink, std::string& damageText) {
  const std::optional<ZipSetDisks> disks = ReadZipSetDisks(last);
  // A piece before the last, alone (SET.Z02), may begin with a member's
  // header as well as inside its data, and end inside a member or the
  // directory: it is read as a piece whatever it begins with.
  if (!disks && NamesAZipPiece(path)) {
    SetWalk walk{WalkZipMiddlePiece(last, sink), SetStanding::kPiece};
    if (walk.result.status == WalkStatus::kNotThisFormat) walk.result = {};
    walk.result.next = NextVolume::kNone;
    return walk;
  }
  if (!disks || disks->last == 0) {
    SetWalk walk{WalkZip(last, sink)};
    if (walk.result.next == NextVolume::kFollows) walk.standing = SetStanding::kPiece;
    walk.result.next = NextVolume::kNone;
    return walk;
  }
  std::vector<std::string> missing;
  const unsigned pieces = std::min(disks->last, kMaxZipPiece);
  for (unsigned disk = 1; disk <= pieces; ++disk) {
    if (FindVolume(files, path, disk, 'Z').empty()) {
      missing.push_back(VolumePath(path, disk, 'Z', LetterCase::kOfTheExtension));
    }
  }
  if (missing.size() == pieces) return {WalkZipLastDisk(last, sink), SetStanding::kPiece};
  if (disks->directory < disks->last && missing.empty()) {
    JoinedFiles joined;
    bool opened = true;
    for (unsigned disk = disks->directory + 1; disk <= disks->last && opened; ++disk) {
      opened = joined.Add(files, FindVolume(files, path, disk, 'Z'));
    }
    if (opened && joined.Add(files, path)) return {WalkZipJoinedPieces(joined, sink)};
  }
  SetWalk walk{WalkZip(last, sink)};
  // A directory that begins on a piece not there cannot be read: the piece
  // missing says more than the damage the last piece alone shows.
  if (!missing.empty() &&
      (walk.result.status == WalkStatus::kComplete || disks->directory < disks->last)) {
    walk.result = MissingVolume(missing.front(), 0, damageText);
  }
  return walk;
}

}  // namespace

SetWalk WalkVolumeSet(FileSystem& files, const std::string& path, ArchiveFormat format,
                      ByteSource& first, ArchiveMemberSink& sink, std::string& damageText) {
  switch (format) {
    case ArchiveFormat::kArj:
      return WalkArjSet(files, path, first, sink, damageText);
    case ArchiveFormat::kZip:
      return WalkZipSet(files, path, first, sink, damageText);
    default:
      return {FormatRow(format).walk(first, sink)};
  }
}

namespace {

// The extension of `path` after its last dot, if it has one in its last
// component.
std::string_view ExtensionOf(std::string_view path) {
  const std::size_t dot = path.rfind('.');
  const std::size_t slash = path.find_last_of("/\\");
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return {};
  return path.substr(dot + 1);
}

bool IsZipExtension(std::string_view extension) {
  return extension.size() == 3 && (extension[0] == 'Z' || extension[0] == 'z') &&
         (extension[1] == 'I' || extension[1] == 'i') &&
         (extension[2] == 'P' || extension[2] == 'p');
}

// Takes the members of a walk that only looks.
class NoSink final : public ArchiveMemberSink {
 public:
  void OnMember(const ArchiveMember&) override {}
};

}  // namespace

bool NamesAZipPiece(std::string_view path) {
  return HeadVolumeExtension(ExtensionOf(path)) == FormatRow(ArchiveFormat::kZip).extensions[0];
}

std::optional<SetWalk> WalkUnmarkedZipPiece(std::string_view path, ByteSource& source,
                                            ArchiveMemberSink& sink) {
  if (NamesAZipPiece(path)) {
    SetWalk walk{WalkZipMiddlePiece(source, sink), SetStanding::kPiece};
    if (walk.result.status == WalkStatus::kNotThisFormat) walk.result = {};
    walk.result.next = NextVolume::kNone;
    return walk;
  }
  if (!IsZipExtension(ExtensionOf(path))) return std::nullopt;
  // A .ZIP holds the signature of a local header by chance more easily
  // than a whole run of members read to the piece's end.
  NoSink looking;
  if (WalkZipMiddlePiece(source, looking).status != WalkStatus::kComplete) return std::nullopt;
  SetWalk walk{WalkZipMiddlePiece(source, sink), SetStanding::kPiece};
  walk.result.next = NextVolume::kNone;
  return walk;
}

PieceWalk WalkLonePiece(std::string_view path, std::optional<ArchiveFormat> identified,
                        ByteSource& source, ArchiveMemberSink& sink) {
  // A split ZIP's piece begins where the piece before it ended: another
  // format's bid on those bytes is chance.
  if (identified == ArchiveFormat::kArj && !NamesAZipPiece(path)) {
    return {ArchiveFormat::kArj, WalkArj(source, sink)};
  }
  // As the set's walk chose: a piece by its name without an end record, or
  // a file no format took, begins inside a member's data.
  const std::optional<ZipSetDisks> disks =
      identified == ArchiveFormat::kZip ? ReadZipSetDisks(source) : std::nullopt;
  if (identified != ArchiveFormat::kZip || (!disks && NamesAZipPiece(path))) {
    return {ArchiveFormat::kZip, WalkZipMiddlePiece(source, sink)};
  }
  // The last disk of a spanned set stands as a piece only with every disk
  // before it elsewhere.
  if (disks && disks->last > 0) return {ArchiveFormat::kZip, WalkZipLastDisk(source, sink)};
  return {ArchiveFormat::kZip, WalkZip(source, sink)};
}

}  // namespace mirnovet
