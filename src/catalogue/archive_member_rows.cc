// One archive's members read again for the collection, headers only.
#include "catalogue/archive_member_rows.h"

#include "platform/archives/arc_file_source.h"
#include "platform/archives/archive_content.h"
#include "platform/archives/volume_set.h"

namespace mirnovet {
namespace {

// Turns the headers of an archive into member records and joins them to the catalogue lines
// already listed. ReadArchiveMemberRows settles the path, stamp, size and format, then hands a
// sink to the walk, which fills the result's own vector through a reference, so that result must
// outlive the sink. ArchiveRowsFor calls it and fills up whatever the walk did not deliver from
// the listing's names.
class MemberRows final : public ArchiveMemberSink {
 public:
  explicit MemberRows(std::vector<MemberRecord>& members) : members_(members) {}

  void OnMember(const ArchiveMember& member) override {
    MemberRecord& row = members_.emplace_back();
    row.storedName = std::string(member.storedName);
    row.shortName = std::string(member.Name());
    row.packedSize = member.compressedSize;
    row.originalSize = member.originalSize;
    row.methodNumber = member.method;
    row.method = std::string(member.methodName);
    row.crc = member.crc;
    row.crcBits = member.crcWidth == CrcWidth::k32 ? 32 : 16;
    row.stamp = DosStamp{member.date, member.time};
    row.attributes = member.attributes;
  }

 private:
  std::vector<MemberRecord>& members_;
};

}  // namespace

ArchiveMemberRows ReadArchiveMemberRows(const Drives& drives, std::string_view archivePath,
                                        ArchiveFormats formats) {
  ArchiveMemberRows rows;
  const std::optional<ResolvedPath> path = drives.Resolve(archivePath);
  if (!path) return rows;
  rows.hostPath = path->hostPath;
  // The archive's own stamp, as dir shows it: its time on the disk.
  if (EntryInfo info; path->files->LookUp(path->hostPath, info, FileSystem::Links::kFollow) == 0) {
    rows.stamp = DosStampFromLocalTime(info.mtime);
  }
  ArcFile file(*path->files, path->hostPath, path->kind);
  // The host path, and the stamp if the look-up worked, are already set here; the empty format
  // tells that nothing was read.
  if (file.kind() != ArcFileKind::kRegular) return rows;
  rows.size = file.Size();
  // As the listing reads it: an ARC archive whatever it holds, unless other
  // formats were chosen; a set with the volumes that lie beside it, a piece
  // of one as far as it goes.
  ByteSource& head = file;
  MemberRows sink(rows.members);
  ArchiveFormat format = ArchiveFormat::kArc;
  if (formats.ReadsEveryFormat()) {
    std::optional<ArchiveFormat> identified = IdentifyArchive(head);
    // A name that marks a ZIP piece outweighs any other format found in the content, which sends
    // the file to the piece walk below.
    if (identified != ArchiveFormat::kZip && NamesAZipPiece(path->hostPath)) identified.reset();
    if (!identified) {
      const std::optional<SetWalk> piece = WalkUnmarkedZipPiece(path->hostPath, head, sink);
      if (!piece) return rows;
      rows.format = std::string(FormatRow(ArchiveFormat::kZip).name);
      if (piece->result.status != WalkStatus::kComplete) rows.damage = Damage::kDamaged;
      return rows;
    }
    format = *identified;
  }
  rows.format = std::string(FormatRow(format).name);
  std::string damageText;
  const SetWalk walk = WalkVolumeSet(*path->files, path->hostPath, format, head, sink, damageText);
  // Members delivered before the walk broke off stay in the rows.
  if (walk.result.status != WalkStatus::kComplete) rows.damage = Damage::kDamaged;
  return rows;
}

std::string CollectionLabel(std::string_view listed) {
  return listed == " no label" ? std::string() : std::string(listed);
}

ArchiveRows ArchiveRowsFor(const Drives& drives, std::string_view archivePath,
                           ArchiveFormats formats, std::vector<std::string> lines,
                           const std::vector<std::string>& names, Damage damage) {
  ArchiveMemberRows read = ReadArchiveMemberRows(drives, archivePath, formats);
  ArchiveRows rows;
  // Without a colon, find gives npos and adding 1 wraps to 0, so the whole path is kept.
  const std::string_view dosPath = archivePath.substr(archivePath.find(':') + 1);
  rows.archive.dosPath = std::string(dosPath);
  const std::size_t slash = dosPath.rfind('\\');
  // "\UTIL\X.ARC" gives "\UTIL"; "\X.ARC" has its slash at 0 and gives the root "\".
  rows.directory =
      slash == std::string_view::npos || slash == 0 ? "\\" : std::string(dosPath.substr(0, slash));
  rows.archive.hostPath = read.hostPath;
  rows.archive.format = read.format;
  rows.archive.size = read.size;
  rows.archive.stamp = read.stamp;
  // Damage seen by either the listing or this second reading marks the archive.
  rows.archive.damage = damage == Damage::kDamaged ? damage : read.damage;
  rows.members = std::move(read.members);
  // With 3 members read and 5 names, names[3] and names[4] are added, which keeps index i on line
  // i. Surplus members are not removed.
  for (std::size_t i = rows.members.size(); i < names.size(); ++i) {
    MemberRecord& member = rows.members.emplace_back();
    member.storedName = names[i];
    // Trailing blanks are dropped; a name of blanks alone becomes empty.
    while (!member.storedName.empty() && member.storedName.back() == ' ') {
      member.storedName.pop_back();
    }
    member.shortName = member.storedName;
  }
  rows.lines = std::move(lines);
  return rows;
}

}  // namespace mirnovet
