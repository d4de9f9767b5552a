// The members walked again by their headers, decoded one at a time into a
// sink that checks the limits, and the archives among them opened from
// memory, depth first.
#include "catalogue/member_pass.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <utility>

#include "catalogue/listing_parser.h"
#include "catalogue/nested_candidates.h"
#include "platform/archives/arc_listing_format.h"
#include "platform/archives/archive_content.h"
#include "platform/compressed/gzip_stream.h"
#include "platform/decoders/zip_decoder.h"
#include "platform/drives/open_disk_image.h"

namespace mirnovet {
namespace {

// A member kept past its walk: the views it holds are into its own strings.
struct HeldMember {
  ArchiveMember member;
  std::string storedName;
  std::string methodName;

  ArchiveMember View() const {
    ArchiveMember view = member;
    view.storedName = storedName;
    view.methodName = methodName;
    return view;
  }
};

class MemberList final : public ArchiveMemberSink {
 public:
  void OnMember(const ArchiveMember& member) override {
    members.push_back({member, std::string(member.storedName), std::string(member.methodName)});
  }
  std::vector<HeldMember> members;
};

// A name as it may stand in the archive field: no ", " and no chain mark
// can come from it, nor a control character.
std::string ChainPart(std::string_view name) {
  std::string part(name);
  for (char& c : part) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == ',' || c == kNestedChainMark || byte < 32 || byte == 127) c = '?';
  }
  return part;
}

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

// A ZIP holding a gzip file holding an image is as deep as the image
// reader goes, and so as deep as a held image is unwrapped.
constexpr unsigned kMaxWrapping = 3;

}  // namespace

// One archive's look, from the top-level archive down the chain of nested
// ones.
class MemberVisit {
 public:
  MemberVisit(MemberPass& pass, std::string_view label, MemberPassFindings& findings)
      : pass_(pass), label_(label), findings_(findings) {}

  // `parentLine`: the line of the member this archive is, or lies in,
  // below the top level.
  void Archive(ByteSource& archive, ArchiveFormat format, const std::string& chain, unsigned level,
               std::size_t parentLine = 0) {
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

 private:
  // Bytes held in memory for as long as it lives, counted along the chain.
  class Held {
   public:
    Held(MemberPass& pass, std::uint64_t bytes) : pass_(pass), bytes_(bytes) {
      pass_.held_ += bytes_;
    }
    ~Held() { pass_.held_ -= bytes_; }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;

   private:
    MemberPass& pass_;
    std::uint64_t bytes_;
  };

  // Takes the decoded bytes: counts them against the limits and keeps them
  // while the member may be one to open. One that its first bytes show to
  // be none is let go, and its decode stopped unless it is being tested.
  class Sink final : public DecodedSink {
   public:
    Sink(MemberPass& pass, bool counted, std::vector<std::uint8_t>* kept, std::uint64_t keptCap,
         MemberTesting testing)
        : pass_(pass), counted_(counted), kept_(kept), keptCap_(keptCap), testing_(testing) {
      if (kept_ != nullptr) kept_->reserve(std::min<std::uint64_t>(keptCap_, kNestedSniffBytes));
    }

    bool Write(std::span<const std::uint8_t> bytes) override {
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
    // Whether the bytes kept are the whole member's.
    bool Kept() const { return kept_ != nullptr && !letGo_; }
    // Whether the decode was stopped because the member is nothing to open.
    bool LetGoEarly() const { return letGo_ && testing_ == MemberTesting::kOff; }
    // Whether the member was being opened: kept past its first bytes, or
    // ended before them with bytes that may begin an archive or an image.
    bool Opening() const {
      if (!Kept()) return false;
      return sniffed_ || MayHoldNested(*kept_, keptCap_, pass_.options_.formats);
    }
    std::optional<MemberFault> fault() const { return fault_; }
    bool overLength() const { return overLength_; }

   private:
    MemberPass& pass_;
    bool counted_;
    std::vector<std::uint8_t>* kept_;
    std::uint64_t keptCap_;
    std::optional<MemberFault> fault_;
    bool overLength_ = false;
    MemberTesting testing_;
    bool sniffed_ = false;
    bool letGo_ = false;

    bool Sniff() {
      sniffed_ = true;
      if (MayHoldNested(*kept_, keptCap_, pass_.options_.formats)) {
        kept_->reserve(keptCap_);
        return true;
      }
      letGo_ = true;
      std::vector<std::uint8_t>().swap(*kept_);
      kept_ = nullptr;
      return testing_ == MemberTesting::kTest;
    }
  };

  void Member(ByteSource& archive, ArchiveFormat format, const ArchiveMember& member,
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

  // The member's bytes opened as an archive of a chosen format, else as a
  // disk image, or the gzip or ZIP file one comes in, whose archives are
  // catalogued. They are held in memory all the while.
  void Open(const std::vector<std::uint8_t>& bytes, const ArchiveMember& member,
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

  // Where bytes that may be a disk image lie: the chain they are in, the
  // name they have there, the level of the archive holding them and the
  // line of the member they are or were unpacked from.
  struct ImagePlace {
    const std::string& chain;
    std::string_view name;
    unsigned level;
    std::size_t line;
  };

  static std::string Inner(const ImagePlace& place) {
    return place.chain + kNestedChainMark + ChainPart(place.name);
  }

  // Whether what lies at `place` would open a level past the depth asked
  // for; it is named so.
  bool TooDeep(const ImagePlace& place) {
    if (place.level + 1 <= pass_.options_.nestedDepth) return false;
    Problem({MemberFault::kTooDeep, place.chain, std::string(place.name)});
    return true;
  }

  // A disk image, or a gzip or ZIP file holding one (as the top level
  // opens them, at most kMaxWrapping deep, `wrapped` of them so far): the
  // image counts as one level, whatever it came in.
  void OpenImage(const std::vector<std::uint8_t>& bytes, const ImagePlace& place,
                 unsigned wrapped) {
    MemoryByteSource source(bytes);
    const std::optional<ArchiveFormat> format = IdentifyArchive(source);
    if (StartsAsGzip(source) || format == ArchiveFormat::kZip) {
      // Below the depth a container is passed by unopened, as a member of
      // no chosen format is: what it holds is not known to be an image.
      if (wrapped < kMaxWrapping && place.level + 1 <= pass_.options_.nestedDepth) {
        Unwrap(bytes, place, wrapped);
      }
      return;
    }
    // What the image reader would unwrap itself is opened here or not at
    // all: its unpacking would pass by the limits.
    if (format || !MayBeImage(bytes)) return;
    const std::unique_ptr<DiskImage> image =
        OpenDiskImage(std::make_unique<MemoryByteSource>(bytes)).image;
    if (image == nullptr || TooDeep(place)) return;
    Image(*image, Inner(place), place.level + 1, place.line);
  }

  static bool MayBeImage(const std::vector<std::uint8_t>& bytes) {
    if (bytes.size() < 2) return false;
    return !(bytes[0] == 0x1F && bytes[1] == 0x8B) && !(bytes[0] == 'P' && bytes[1] == 'K');
  }

  // The gzip file's disk, or each of the ZIP file's files, unpacked into
  // memory as a member is decoded and opened in turn.
  void Unwrap(const std::vector<std::uint8_t>& bytes, const ImagePlace& place, unsigned wrapped) {
    MemoryByteSource source(bytes);
    if (StartsAsGzip(source)) {
      const std::optional<DecodeRequest> gzip = GzipStreamRequest(source);
      std::vector<std::uint8_t> disk;
      const Unpacked unpacked =
          gzip ? Unpack(
                     gzip->originalSize,
                     [&](DecodedSink& sink) { return DecodeZipMember(*gzip, sink); }, place.chain,
                     place.name, disk)
               : Unpacked{Unpacking::kFailed, DecodeStatus::kDataEndsEarly};
      if (unpacked.outcome == Unpacking::kFailed) {
        Problem({MemberFault::kNestedDamaged, Inner(place), "", DecodeStatus::kOk, 0,
                 "a damaged gzip file: " + std::string(DecodeStatusText(unpacked.status))});
      }
      if (unpacked.outcome != Unpacking::kWhole) return;
      const Held held(pass_, disk.size());
      OpenImage(disk, place, wrapped + 1);
      return;
    }
    MemberList list;
    const ArchiveFormatRow& zip = FormatRow(ArchiveFormat::kZip);
    zip.walk(source, list);
    const std::string inner = Inner(place);
    for (const HeldMember& file : list.members) {
      if (exhausted_) return;
      const ArchiveMember member = file.View();
      std::vector<std::uint8_t> disk;
      const Unpacked unpacked = Unpack(
          member.originalSize, [&](DecodedSink& sink) { return zip.decode(member, source, sink); },
          inner, member.Name(), disk);
      if (unpacked.outcome == Unpacking::kFailed) {
        Problem({MemberFault::kDecodeFailed, inner, std::string(member.Name()), unpacked.status,
                 member.method});
      }
      if (unpacked.outcome != Unpacking::kWhole) continue;
      const Held held(pass_, disk.size());
      OpenImage(disk, {inner, member.Name(), place.level, place.line}, wrapped + 1);
    }
  }

  enum class Unpacking : std::uint8_t {
    kWhole,          // all of it, its length and CRC right
    kNothingToOpen,  // its first bytes show no image or container
    kStopped,        // too large to hold, or a limit reached: named
    kFailed,         // it failed to decode while it was kept: `status` says how
  };
  struct Unpacked {
    Unpacking outcome = Unpacking::kWhole;
    DecodeStatus status = DecodeStatus::kOk;
  };

  // What a container holds, `size` bytes by its own account, decoded into
  // `out` through the sink that counts against the limits, as `name` in
  // `chain`.
  Unpacked Unpack(std::uint64_t size, const std::function<DecodeResult(DecodedSink&)>& decode,
                  const std::string& chain, std::string_view name, std::vector<std::uint8_t>& out) {
    if (size > kNestedHeldLimit - pass_.held_) {
      Problem({MemberFault::kTooLargeToHold, chain, std::string(name)});
      return {Unpacking::kStopped};
    }
    Sink sink(pass_, true, &out, size, MemberTesting::kOff);
    const DecodeResult result = decode(sink);
    if (sink.LetGoEarly()) return {Unpacking::kNothingToOpen};
    if (sink.fault()) {
      exhausted_ = true;
      Problem({*sink.fault(), chain, std::string(name)});
      return {Unpacking::kStopped};
    }
    if (sink.overLength() || result.status != DecodeStatus::kOk) {
      if (!sink.Opening()) return {Unpacking::kNothingToOpen};
      return {Unpacking::kFailed,
              sink.overLength() ? DecodeStatus::kLengthMismatch : result.status};
    }
    return {sink.Opening() ? Unpacking::kWhole : Unpacking::kNothingToOpen};
  }

  // The archives in the image's root directory and, when the run walks
  // every directory, in each below it, depth first in the image's order.
  // A directory met again (a FAT loop) is not looked into twice.
  void Image(DiskImage& image, const std::string& chain, unsigned level, std::size_t parentLine) {
    const bool wholeTree = pass_.options_.imageDirectories == ImageDirectories::kWholeTree;
    std::set<std::pair<std::uint32_t, std::uint64_t>> seen;
    std::vector<ImageEntry> pending = {image.Root()};
    while (!pending.empty() && !exhausted_) {
      const ImageEntry directory = std::move(pending.back());
      pending.pop_back();
      // A FAT directory is its cluster chain, wherever its entry lies.
      const std::uint64_t where = directory.firstCluster != 0 ? 0 : directory.node;
      if (!seen.insert({directory.firstCluster, where}).second) continue;
      const std::vector<ImageEntry> below =
          ImageDirectory(image, directory, chain, level, parentLine);
      if (wholeTree) pending.insert(pending.end(), below.rbegin(), below.rend());
    }
  }

  // The archives of one directory of the image, chosen by their extensions
  // as dir chooses them, each read for its content as the lister reads
  // it; its subdirectories are returned.
  std::vector<ImageEntry> ImageDirectory(DiskImage& image, const ImageEntry& directory,
                                         const std::string& chain, unsigned level,
                                         std::size_t parentLine) {
    const ImageListing& listing = image.ListDirectory(directory);
    if (!listing.problem.empty()) {
      Problem({MemberFault::kNestedDamaged, chain, "", DecodeStatus::kOk, 0, listing.problem});
    }
    const std::vector<std::string_view> extensions = pass_.options_.formats.Extensions();
    std::vector<ImageEntry> subdirectories;
    for (const ImageEntry& entry : listing.entries) {
      if (exhausted_) break;
      if (entry.isDirectory) {
        if (entry.shortBase != "." && entry.shortBase != "..") subdirectories.push_back(entry);
        continue;
      }
      bool chosen = false;
      for (std::string_view extension : extensions) chosen = chosen || entry.shortExt == extension;
      if (!chosen) continue;
      std::unique_ptr<ByteSource> file = image.OpenFile(entry);
      if (file == nullptr) continue;
      const std::optional<ArchiveFormat> format =
          pass_.options_.formats.ReadsEveryFormat() ? IdentifyArchive(*file) : ArchiveFormat::kArc;
      if (!format) continue;
      Archive(*file, *format, chain + kNestedChainMark + ChainPart(entry.ShortName()), level,
              parentLine);
    }
    return subdirectories;
  }

  void Record(const ArchiveMember& member, const std::string& chain, const NestedPlace& place) {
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

  // The member's problem, and its verdict.
  void Failed(const ArchiveMember& member, const std::string& chain, DecodeStatus status,
              std::size_t line) {
    const MemberProblem problem{MemberFault::kDecodeFailed, chain, std::string(member.Name()),
                                status, member.method};
    Problem(problem);
    findings_.OnMemberVerdict({line, &problem});
  }

  void Problem(const MemberProblem& problem) { findings_.OnMemberProblem(problem); }

  MemberPass& pass_;
  std::string_view label_;
  MemberPassFindings& findings_;
  std::string line_;
  // A limit of the whole archive was reached: nothing more is opened, and
  // only the top level's members are decoded, when tested.
  bool exhausted_ = false;
  // The line the next nested member's record is.
  std::size_t nextLine_ = 0;
};

std::string DescribeMemberProblem(const MemberProblem& problem) {
  switch (problem.fault) {
    case MemberFault::kDecodeFailed:
      if (problem.status == DecodeStatus::kUnsupportedMethod) {
        return "method " + std::to_string(problem.method) + " not supported";
      }
      return std::string(DecodeStatusText(problem.status));
    case MemberFault::kDecodedLimit:
      return "nested archives decode to more than " + std::to_string(kNestedDecodedLimit >> 20) +
             " MiB: not opened further";
    case MemberFault::kRatioLimit:
      return "nested archives decode to more than " + std::to_string(kNestedRatioLimit) +
             " times the archive's size: not opened further";
    case MemberFault::kTooLargeToHold:
      return "larger than the " + std::to_string(kNestedHeldLimit >> 20) +
             " MiB a nested archive may take in memory: not opened";
    case MemberFault::kTooDeep:
      return "an archive nested deeper than asked for: not opened";
    case MemberFault::kNestedDamaged:
      return problem.detail;
  }
  return {};
}

std::string DescribeMemberVerdict(const MemberVerdict& verdict) {
  return verdict.problem == nullptr ? "OK" : DescribeMemberProblem(*verdict.problem);
}

void MemberPass::Run(ByteSource& archive, std::string_view archiveField,
                     std::string_view volumeLabel, MemberPassFindings& findings) {
  // Read as the lister read it: for its content, or as ARC alone.
  const std::optional<ArchiveFormat> format =
      options_.formats.ReadsEveryFormat() ? IdentifyArchive(archive) : ArchiveFormat::kArc;
  if (!format) return;
  decoded_ = 0;
  held_ = 0;
  const std::uint64_t size = archive.Size();
  decodedLimit_ = size > kNestedDecodedLimit / kNestedRatioLimit
                      ? kNestedDecodedLimit
                      : std::max(size * kNestedRatioLimit, kNestedRatioFloor);
  MemberVisit visit(*this, volumeLabel, findings);
  visit.Archive(archive, *format, std::string(archiveField), 0);
}

}  // namespace mirnovet
