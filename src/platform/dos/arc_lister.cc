// The ARC lister behind "pkarc v": header walk plus fixed-column listing.
#include "platform/dos/arc_lister.h"

#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/archives/arc_file_source.h"
#include "platform/archives/arc_listing_format.h"
#include "platform/archives/archive_content.h"
#include "platform/archives/archive_formats.h"
#include "platform/archives/volume_set.h"

namespace mirnovet {
namespace {

// Formats each member as it is found, or hands it to whoever takes the
// members themselves, and keeps the totals.
class ListingSink : public ArchiveMemberSink {
 public:
  ListingSink(std::string& out, const OutputSpill* spill, ArchiveMemberSink* members)
      : out_(out), spill_(spill), members_(members) {}

  void OnMember(const ArchiveMember& member) override {
    if (members_ != nullptr) {
      members_->OnMember(member);
    } else {
      AppendMemberLine(member, out_);
      OfferOutput(out_, spill_);
    }
    ++count_;
    originalBytes_ += member.originalSize;
    compressedBytes_ += member.compressedSize;
  }

  void AppendTotals() const { AppendTotalsLine(count_, originalBytes_, compressedBytes_, out_); }

 private:
  std::string& out_;
  const OutputSpill* spill_;
  ArchiveMemberSink* members_;
  std::uint64_t count_ = 0;
  std::uint64_t originalBytes_ = 0;
  std::uint64_t compressedBytes_ = 0;
};

// The one line of a listing that has no entries: "Cannot list NAME: why".
ListingResult CannotList(ListingProblem problem, std::string_view shownName, std::string reason,
                         std::string& out) {
  out.append("Cannot list ");
  AppendPrintable(shownName, out);
  out.append(": ");
  out.append(reason);
  out.append(kListingLineEnd);
  return {problem, std::move(reason)};
}

// Why a name that is not an openable regular file gives no listing.
std::string RefusalReason(const ArcFile& file) {
  switch (file.kind()) {
    case ArcFileKind::kDirectory:
      return "it is a directory, not an archive";
    case ArcFileKind::kFifo:
      return "it is a FIFO, not an archive";
    case ArcFileKind::kDevice:
      return "it is a device, not an archive";
    case ArcFileKind::kOther:
      return "it is not a regular file";
    case ArcFileKind::kMissingOrUnreadable:
      return DescribeFileError(file.error());
    case ArcFileKind::kRegular:
      break;
  }
  return {};
}

ListingResult AppendDamage(const ArchiveWalkResult& result, std::string& out) {
  out.append(kArchiveDamagedAt);
  out.append(std::to_string(result.damageOffset));
  out.append(": ");
  out.append(result.damage);
  out.append(kListingLineEnd);
  return {ListingProblem::kDamaged, std::string(result.damage), result.damageOffset};
}

// "not an ARC, ZIP, LZH, ARJ or ZOO archive": the formats that are told by
// their content.
std::string NoKnownFormat() {
  std::vector<std::string_view> names;
  for (const ArchiveFormatRow& row : ArchiveFormatTable()) {
    if (row.bid != nullptr && row.kind == ArchiveKind::kArchive) names.push_back(row.name);
  }
  std::string reason = "not an ";
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) reason.append(i + 1 == names.size() ? " or " : ", ");
    reason.append(names[i]);
  }
  return reason.append(" archive");
}

// Whether a file that holds no archive is passed by without a word: a
// program, or a file named like a set's other volume (SET.A0X).
bool PassedWhenNoArchive(std::string_view path) {
  const std::size_t dot = path.rfind('.');
  return dot != std::string_view::npos && MayHoldNoArchive(path.substr(dot + 1));
}

// The listing of a program that holds no archive: no members, and nothing
// wrong, for most programs are just programs; the line after the end
// marker says it is none.
ListingResult EmptyListing(std::string_view shownName, std::string& out) {
  AppendListingHeader(shownName, out);
  AppendListingMarker(out);
  AppendListingMarker(out);
  out.append(kHoldsNoArchive).append(kListingLineEnd);
  AppendTotalsLine(0, 0, 0, out);
  return {};
}

// The end of a listing whose members are out: the end marker, the damage
// or the piece's line, and the totals.
// Whoever takes the members themselves (`members`) reads no totals.
ListingResult EndListing(const SetWalk& walk, const ListingSink& sink,
                         const ArchiveMemberSink* members, std::string& out) {
  AppendListingMarker(out);
  ListingResult listed;
  if (walk.result.status == WalkStatus::kDamaged) listed = AppendDamage(walk.result, out);
  if (walk.standing == SetStanding::kPiece) out.append(kPartOfSet).append(kListingLineEnd);
  if (members == nullptr) sink.AppendTotals();
  return listed;
}

}  // namespace

ListingResult WriteArcListing(FileSystem& files, const std::string& path,
                              std::string_view shownName, std::string& out,
                              std::optional<EntryKind> knownKind, const OutputSpill* spill,
                              ArchiveFormats formats, ArchiveMemberSink* members) {
  ArcFile file(files, path, knownKind);
  if (file.kind() != ArcFileKind::kRegular) {
    return CannotList(ListingProblem::kCannotOpen, shownName, RefusalReason(file), out);
  }
  // Without other formats chosen, a file is read as an ARC archive
  // whatever it holds, as it always was.
  ArchiveFormat format = ArchiveFormat::kArc;
  // Telling the format looks at the file's start (and a ZIP's end), and its
  // reader starts there again: they share the file's one read of its head.
  ByteSource& source = file;
  if (formats.ReadsEveryFormat()) {
    if (file.Size() == 0 && PassedWhenNoArchive(path)) return EmptyListing(shownName, out);
    if (file.Size() == 0) {
      return CannotList(ListingProblem::kNotAnArchive, shownName,
                        "the file is empty, not an archive", out);
    }
    std::optional<ArchiveFormat> identified = IdentifyArchive(source);
    // A split ZIP's piece begins where the piece before it ended: what
    // another format's bid made of those bytes is chance.
    if (identified != ArchiveFormat::kZip && NamesAZipPiece(path)) identified.reset();
    if (!identified) {
      const std::size_t start = out.size();
      if (members == nullptr) AppendListingHeader(shownName, out);
      AppendListingMarker(out);
      ListingSink sink(out, spill, members);
      if (const std::optional<SetWalk> piece = WalkUnmarkedZipPiece(path, source, sink)) {
        return EndListing(*piece, sink, members, out);
      }
      out.resize(start);
    }
    if (!identified && PassedWhenNoArchive(path)) return EmptyListing(shownName, out);
    if (!identified) {
      return CannotList(ListingProblem::kNotAnArchive, shownName, NoKnownFormat(), out);
    }
    format = *identified;
  }
  const ArchiveFormatRow& row = FormatRow(format);
  // The header goes out first so that members can be formatted as they are
  // found; a file that turns out to be no archive takes it back, which it
  // can: that is known at the first header, before any member is spilled.
  const std::size_t start = out.size();
  // Whoever takes the members themselves reads no header and no totals.
  if (members == nullptr) AppendListingHeader(shownName, out);
  AppendListingMarker(out);
  ListingSink sink(out, spill, members);
  std::string damageText;
  const SetWalk walk = WalkVolumeSet(files, path, format, source, sink, damageText);
  const ArchiveWalkResult& result = walk.result;
  if (result.status == WalkStatus::kEmpty || result.status == WalkStatus::kNotThisFormat) {
    out.resize(start);
    const std::string name(row.name);
    return CannotList(ListingProblem::kNotAnArchive, shownName,
                      result.status == WalkStatus::kEmpty
                          ? "the file is empty, not an " + name + " archive"
                          : "not an " + name + " archive",
                      out);
  }
  return EndListing(walk, sink, members, out);
}

}  // namespace mirnovet
