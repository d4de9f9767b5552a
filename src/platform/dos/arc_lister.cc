// The ARC lister behind "pkarc v": header walk plus fixed-column listing.
#include "platform/dos/arc_lister.h"

#include <cstring>
#include <utility>

#include "platform/archives/arc_file_source.h"
#include "platform/archives/arc_listing_format.h"
#include "platform/archives/arc_reader.h"
#include "platform/archives/archive_content.h"
#include "platform/other_archives/arj_reader.h"
#include "platform/other_archives/lzh_reader.h"
#include "platform/other_archives/zip_reader.h"
#include "platform/other_archives/zoo_reader.h"

namespace mirnovet {
namespace {

// Formats each member as it is found and keeps the totals: the ARC walk's
// members (ArcMemberSink, ArcMember) and the other formats' alike.
template <typename Sink, typename Member>
class ListingSinkOf : public Sink {
 public:
  ListingSinkOf(std::string& out, const OutputSpill* spill) : out_(out), spill_(spill) {}

  void OnMember(const Member& member) override {
    AppendMemberLine(member, out_);
    OfferOutput(out_, spill_);
    ++members_;
    originalBytes_ += member.originalSize;
    compressedBytes_ += member.compressedSize;
  }

  void AppendTotals() const { AppendTotalsLine(members_, originalBytes_, compressedBytes_, out_); }

 private:
  std::string& out_;
  const OutputSpill* spill_;
  std::uint64_t members_ = 0;
  std::uint64_t originalBytes_ = 0;
  std::uint64_t compressedBytes_ = 0;
};

using ListingSink = ListingSinkOf<ArcMemberSink, ArcMember>;
using OtherListingSink = ListingSinkOf<ListedMemberSink, ListedMember>;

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

ListingResult AppendDamage(const ArcWalkResult& result, std::string& out) {
  std::string detail(DescribeArcDamage(result.damage, result.damageDepth));
  out.append(kArchiveDamagedAt);
  out.append(std::to_string(result.damageOffset));
  out.append(": ");
  out.append(detail);
  out.append(kListingLineEnd);
  return {ListingProblem::kDamaged, std::move(detail), result.damageOffset};
}

// Lists a ZIP, LZH, ARJ or ZOO archive in the ARC listing's columns.
ListingResult WriteOtherListing(ByteSource& file, ArchiveContent content,
                                std::string_view shownName, std::string& out,
                                const OutputSpill* spill) {
  AppendListingHeader(shownName, out);
  AppendListingMarker(out);
  OtherListingSink sink(out, spill);
  ArchiveWalkResult result;
  switch (content) {
    case ArchiveContent::kZip:
      result = WalkZip(file, sink);
      break;
    case ArchiveContent::kLzh:
      result = WalkLzh(file, sink);
      break;
    case ArchiveContent::kArj:
      result = WalkArj(file, sink);
      break;
    default:
      result = WalkZoo(file, sink);
      break;
  }
  AppendListingMarker(out);
  ListingResult listed;
  if (result.status == WalkStatus::kDamaged) {
    out.append(kArchiveDamagedAt);
    out.append(std::to_string(result.damageOffset));
    out.append(": ");
    out.append(result.damage);
    out.append(kListingLineEnd);
    listed = {ListingProblem::kDamaged, std::string(result.damage), result.damageOffset};
  }
  sink.AppendTotals();
  return listed;
}

}  // namespace

ListingResult WriteArcListing(FileSystem& files, const std::string& path,
                              std::string_view shownName, std::string& out,
                              std::optional<EntryKind> knownKind, const OutputSpill* spill,
                              ArchiveFormats formats) {
  ArcFile file(files, path, knownKind);
  if (file.kind() != ArcFileKind::kRegular) {
    return CannotList(ListingProblem::kCannotOpen, shownName, RefusalReason(file), out);
  }
  if (formats.ReadsEveryFormat()) {
    const ArchiveContent content = IdentifyArchive(file);
    if (content == ArchiveContent::kEmpty || content == ArchiveContent::kUnknown) {
      return CannotList(ListingProblem::kNotAnArchive, shownName,
                        content == ArchiveContent::kEmpty
                            ? "the file is empty, not an archive"
                            : "not an ARC, ZIP, LZH, ARJ or ZOO archive",
                        out);
    }
    if (content != ArchiveContent::kArc) {
      return WriteOtherListing(file, content, shownName, out, spill);
    }
  }
  // The header goes out first so that members can be formatted as they are
  // found; a file that turns out to be no archive takes it back, which it
  // can: that is known at the first header, before any member is spilled.
  const std::size_t start = out.size();
  AppendListingHeader(shownName, out);
  AppendListingMarker(out);
  ListingSink sink(out, spill);
  const ArcWalkResult result = WalkArc(file, sink);
  if (result.status == ArcStatus::kEmpty || result.status == ArcStatus::kNotArc) {
    out.resize(start);
    return CannotList(ListingProblem::kNotAnArchive, shownName,
                      result.status == ArcStatus::kEmpty ? "the file is empty, not an ARC archive"
                                                         : "not an ARC archive",
                      out);
  }
  AppendListingMarker(out);
  ListingResult listed;
  if (result.status == ArcStatus::kDamaged) listed = AppendDamage(result, out);
  sink.AppendTotals();
  return listed;
}

}  // namespace mirnovet
