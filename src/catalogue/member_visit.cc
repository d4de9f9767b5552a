// The archive's members walked by their headers and decoded one at a time
// into a sink that counts them against the limits, each that is an archive
// opened from memory, depth first.
#include "catalogue/member_visit.h"

#include <algorithm>
#include <utility>

#include "catalogue/listing_parser.h"
#include "catalogue/nested_candidates.h"
#include "platform/archives/arc_listing_format.h"
#include "platform/archives/archive_content.h"
#include "platform/archives/volume_set.h"

namespace mirnovet {
namespace {

// Whether the member's name has the extension of an archive the run reads:
// one too large to be opened is said to be so.
bool NamedAsArchive(const ArchiveMember& member, ArchiveFormats formats) {
  const std::string_view name = member.Name();
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return false;
  const std::string_view extension = name.substr(dot + 1);
  for (std::string_view known : formats.Extensions()) {
    if (known == extension) return true;
  }
  return false;
}

}  // namespace

std::string ChainPart(std::string_view name) {
  std::string part(name);
  for (char& c : part) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == ',' || c == kNestedChainMark || c == '\\' || byte < 32 || byte == 127) c = '?';
  }
  return part;
}

void MemberVisit::Archive(ByteSource& archive, ArchiveFormat format, const std::string& chain,
                          unsigned level, std::size_t parentLine) {
  MemberList list;
  const ArchiveWalkResult walked = FormatRow(format).walk(archive, list);
  // Each member's place among the top-level archive's lines: the listing
  // gave the top level's own, and the nested ones follow as recorded.
  std::vector<std::size_t> lines(list.members.size());
  for (std::size_t i = 0; i < lines.size(); ++i) lines[i] = level > 0 ? nextLine_++ : i;
  if (level == 0) nextLine_ = lines.size();
  if (level > 0) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
      Record(list.members[i].View(), chain, {lines[i], parentLine});
    }
    if (walked.status == WalkStatus::kDamaged) {
      Problem({MemberFault::kNestedDamaged, chain, "", DecodeStatus::kOk, 0,
               "damaged at byte " + std::to_string(walked.damageOffset) + ": " +
                   std::string(walked.damage)});
    }
  }
  const bool testing = pass_.options_.testing == MemberTesting::kTest;
  for (std::size_t i = 0; i < list.members.size(); ++i) {
    // Past a limit the top level's own members are still tested, each
    // decoded alone; nothing more is opened.
    if (exhausted_ && (level > 0 || !testing)) return;
    Member(archive, format, list.members[i].View(), chain, level, lines[i]);
  }
}

void MemberVisit::Piece(ByteSource& archive, std::string_view path, const std::string& chain) {
  MemberList list;
  const PieceWalk walked = WalkLonePiece(path, IdentifyArchive(archive), archive, list);
  nextLine_ = list.members.size();
  const bool testing = pass_.options_.testing == MemberTesting::kTest;
  for (std::size_t i = 0; i < list.members.size(); ++i) {
    if (exhausted_ && !testing) return;
    // The rest of its data, or its start, is on a volume not here.
    if (list.members[i].member.piece != MemberPiece::kWhole) continue;
    Member(archive, walked.format, list.members[i].View(), chain, 0, i);
  }
}

bool MemberVisit::Sink::Write(std::span<const std::uint8_t> bytes) {
  if (counted_) {
    if (bytes.size() > pass_.decodedLimit_ - pass_.decoded_) {
      fault_ = pass_.decodedLimit_ < kNestedDecodedLimit ? MemberFault::kRatioLimit
                                                         : MemberFault::kDecodedLimit;
      return false;
    }
    pass_.decoded_ += bytes.size();
  }
  if (kept_ != nullptr) {
    // Room for the stored length was made at once; a stream longer
    // than that is a broken member, not one to grow the room for.
    if (bytes.size() > keptCap_ - kept_->size()) {
      overLength_ = true;
      return false;
    }
    kept_->insert(kept_->end(), bytes.begin(), bytes.end());
    if (!sniffed_ && kept_->size() >= kNestedSniffBytes) return Sniff();
  }
  return true;
}

bool MemberVisit::Sink::Opening() const {
  if (!Kept()) return false;
  return sniffed_ || MayHoldNested(*kept_, expected_, pass_.options_.formats);
}

bool MemberVisit::Sink::Sniff() {
  sniffed_ = true;
  if (MayHoldNested(*kept_, expected_, pass_.options_.formats)) {
    kept_->reserve(expected_);
    return true;
  }
  letGo_ = true;
  std::vector<std::uint8_t>().swap(*kept_);
  kept_ = nullptr;
  return testing_ == MemberTesting::kTest;
}

void MemberVisit::Member(ByteSource& archive, ArchiveFormat format, const ArchiveMember& member,
                         const std::string& chain, unsigned level, std::size_t line) {
  const MemberPassOptions& options = pass_.options_;
  const bool testing = options.testing == MemberTesting::kTest;
  // A member is looked into at every level the depth opens, and one level
  // more to say what was left closed.
  const bool lookInto = options.nestedDepth > 0 && level <= options.nestedDepth && !exhausted_;
  if (!testing && !lookInto) return;
  const ArchiveDecode decode = FormatRow(format).decode;
  if (decode == nullptr) {
    if (testing) Failed(member, chain, DecodeStatus::kUnsupportedMethod, line);
    return;
  }
  const std::uint64_t room = kNestedHeldLimit - pass_.held_;
  const bool keep = lookInto && member.originalSize <= room;
  if (lookInto && !keep) {
    if (NamedAsArchive(member, options.formats))
      Problem({MemberFault::kTooLargeToHold, chain, std::string(member.Name())});
    if (!testing) return;
  }
  std::vector<std::uint8_t> bytes;
  Sink sink(pass_, level > 0 || lookInto, keep ? &bytes : nullptr, member.originalSize,
            options.testing);
  const DecodeResult result = decode(member, archive, sink);
  if (sink.LetGoEarly()) return;
  // What the decode found is the member's verdict when it was tested or
  // decoded whole to be opened, as a test would have found it.
  const bool judged = testing || sink.Opening();
  if (sink.fault()) {
    exhausted_ = true;
    const MemberProblem problem{*sink.fault(), chain, std::string(member.Name())};
    Problem(problem);
    // The decode did not reach the member's end: the limit is its verdict.
    if (judged) findings_.OnMemberVerdict({line, &problem});
    return;
  }
  if (sink.overLength() || result.status != DecodeStatus::kOk) {
    // A member that fails while being opened is named whether tested or
    // not: what it holds is lost to the catalogue.
    if (judged) {
      Failed(member, chain, sink.overLength() ? DecodeStatus::kLengthMismatch : result.status,
             line);
    }
    return;
  }
  if (judged) findings_.OnMemberVerdict({line, nullptr});
  if (sink.Kept()) Open(bytes, member, chain, level, line);
}

void MemberVisit::Open(const std::vector<std::uint8_t>& bytes, const ArchiveMember& member,
                       const std::string& chain, unsigned level, std::size_t line) {
  const Held held(pass_, bytes.size());
  MemoryByteSource source(bytes);
  const std::optional<ArchiveFormat> format = IdentifyArchive(source);
  const ImagePlace place{chain, member.Name(), level, line};
  if (format && pass_.options_.formats.Has(*format)) {
    if (!TooDeep(place)) Archive(source, *format, Inner(place), level + 1, line);
    return;
  }
  OpenImage(bytes, place, 0);
}

void MemberVisit::Record(const ArchiveMember& member, const std::string& chain,
                         const NestedPlace& place) {
  line_.clear();
  AppendMemberLine(member, line_);
  const ArchiveEntry entry = ParseEntryLine(line_);
  CatalogRecord record;
  record.fileName = entry.fileName;
  record.archiveName = chain;
  record.volumeLabel = label_;
  record.columns13to21 = entry.columns13to21;
  record.columns34to40 = entry.columns34to40;
  record.columns44to47 = entry.columns44to47;
  record.date = entry.date;
  record.time = entry.time;
  findings_.OnNestedRecord(record, place);
}

void MemberVisit::Failed(const ArchiveMember& member, const std::string& chain, DecodeStatus status,
                         std::size_t line) {
  const MemberProblem problem{MemberFault::kDecodeFailed, chain, std::string(member.Name()), status,
                              member.method};
  Problem(problem);
  findings_.OnMemberVerdict({line, &problem});
}

}  // namespace mirnovet
