// The disk images among a member pass's members opened from memory, also
// those in the gzip and ZIP files a disk comes in, unpacked as members are
// so that every byte counts against the limits; their archives catalogued
// from the root, or from every directory as the run walks its disks.
#include <memory>
#include <set>
#include <utility>

#include "catalogue/member_visit.h"
#include "platform/archives/archive_content.h"
#include "platform/compressed/gzip_stream.h"
#include "platform/decoders/zip_decoder.h"
#include "platform/drives/open_disk_image.h"

namespace mirnovet {
namespace {

// A ZIP holding a gzip file holding an image is as deep as the image
// reader goes, and so as deep as a held image is unwrapped.
constexpr unsigned kMaxWrapping = 3;

}  // namespace

std::string MemberVisit::Inner(const ImagePlace& place) {
  return place.chain + kNestedChainMark + ChainPart(place.name);
}

bool MemberVisit::TooDeep(const ImagePlace& place) {
  if (place.level + 1 <= pass_.options_.nestedDepth) return false;
  Problem({MemberFault::kTooDeep, place.chain, std::string(place.name)});
  return true;
}

void MemberVisit::OpenImage(const std::vector<std::uint8_t>& bytes, const ImagePlace& place,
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

bool MemberVisit::MayBeImage(const std::vector<std::uint8_t>& bytes) {
  if (bytes.size() < 2) return false;
  return !(bytes[0] == 0x1F && bytes[1] == 0x8B) && !(bytes[0] == 'P' && bytes[1] == 'K');
}

void MemberVisit::Unwrap(const std::vector<std::uint8_t>& bytes, const ImagePlace& place,
                         unsigned wrapped) {
  MemoryByteSource source(bytes);
  if (StartsAsGzip(source)) {
    const std::optional<DecodeRequest> gzip = GzipStreamRequest(source);
    std::vector<std::uint8_t> disk;
    const Unpacked unpacked =
        gzip ? Unpack(
                   gzip->originalSize, StatedLength::kAtLeast,
                   [&](DecodedSink& sink) { return DecodeGzipFile(source, sink); }, place.chain,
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
        member.originalSize, StatedLength::kExact,
        [&](DecodedSink& sink) { return zip.decode(member, source, sink); }, inner, member.Name(),
        disk);
    if (unpacked.outcome == Unpacking::kFailed) {
      Problem({MemberFault::kDecodeFailed, inner, std::string(member.Name()), unpacked.status,
               member.method});
    }
    if (unpacked.outcome != Unpacking::kWhole) continue;
    const Held held(pass_, disk.size());
    OpenImage(disk, {inner, member.Name(), place.level, place.line}, wrapped + 1);
  }
}

MemberVisit::Unpacked MemberVisit::Unpack(std::uint64_t size, StatedLength stated,
                                          const std::function<DecodeResult(DecodedSink&)>& decode,
                                          const std::string& chain, std::string_view name,
                                          std::vector<std::uint8_t>& out) {
  const std::uint64_t room = kNestedHeldLimit - pass_.held_;
  if (size > room) {
    Problem({MemberFault::kTooLargeToHold, chain, std::string(name)});
    return {Unpacking::kStopped};
  }
  Sink sink(pass_, true, &out, stated == StatedLength::kExact ? size : room, MemberTesting::kOff,
            size);
  const DecodeResult result = decode(sink);
  if (sink.LetGoEarly()) return {Unpacking::kNothingToOpen};
  if (sink.fault()) {
    exhausted_ = true;
    Problem({*sink.fault(), chain, std::string(name)});
    return {Unpacking::kStopped};
  }
  // Only the most that may be held bounded what was not stated.
  if (sink.overLength() && stated == StatedLength::kAtLeast) {
    Problem({MemberFault::kTooLargeToHold, chain, std::string(name)});
    return {Unpacking::kStopped};
  }
  if (sink.overLength() || result.status != DecodeStatus::kOk) {
    if (!sink.Opening()) return {Unpacking::kNothingToOpen};
    return {Unpacking::kFailed, sink.overLength() ? DecodeStatus::kLengthMismatch : result.status};
  }
  return {sink.Opening() ? Unpacking::kWhole : Unpacking::kNothingToOpen};
}

void MemberVisit::Image(DiskImage& image, const std::string& chain, unsigned level,
                        std::size_t parentLine) {
  const bool wholeTree = pass_.options_.imageDirectories == ImageDirectories::kWholeTree;
  std::set<std::pair<std::uint32_t, std::uint64_t>> seen;
  std::vector<ImageDirectoryPlace> pending = {{image.Root(), ""}};
  while (!pending.empty() && !exhausted_) {
    const ImageDirectoryPlace place = std::move(pending.back());
    pending.pop_back();
    const ImageEntry& directory = place.entry;
    // A FAT directory is its cluster chain, wherever its entry lies.
    const std::uint64_t where = directory.firstCluster != 0 ? 0 : directory.node;
    if (!seen.insert({directory.firstCluster, where}).second) {
      // As the disks' own walk names it: the image is damaged there.
      Problem({MemberFault::kNestedDamaged, chain, "", DecodeStatus::kOk, 0,
               "directory " + directory.ShortName() + " leads back to one walked already"});
      continue;
    }
    const std::vector<ImageDirectoryPlace> below =
        ImageDirectory(image, place, chain, level, parentLine);
    if (wholeTree) pending.insert(pending.end(), below.rbegin(), below.rend());
  }
}

std::vector<MemberVisit::ImageDirectoryPlace> MemberVisit::ImageDirectory(
    DiskImage& image, const ImageDirectoryPlace& directory, const std::string& chain,
    unsigned level, std::size_t parentLine) {
  const ImageListing& listing = image.ListDirectory(directory.entry);
  if (!listing.problem.empty()) {
    Problem({MemberFault::kNestedDamaged, chain, "", DecodeStatus::kOk, 0, listing.problem});
  }
  const std::vector<std::string_view> extensions = pass_.options_.formats.Extensions();
  std::vector<ImageDirectoryPlace> subdirectories;
  for (const ImageEntry& entry : listing.entries) {
    if (exhausted_) break;
    if (entry.isDirectory) {
      if (entry.shortBase != "." && entry.shortBase != "..") {
        subdirectories.push_back({entry, directory.path + ChainPart(entry.ShortName()) + '\\'});
      }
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
    Archive(*file, *format,
            chain + kNestedChainMark + directory.path + ChainPart(entry.ShortName()), level,
            parentLine);
  }
  return subdirectories;
}

}  // namespace mirnovet
