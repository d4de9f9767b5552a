// The central directory is read through zip_directory.h; the member's data
// starts after its local header: 0 "PK\3\4" | 26 name length | 28 extra
// length | 30 name, extra, data.
#include "platform/compressed/zip_image.h"

#include <algorithm>
#include <array>

#include "platform/base/little_endian.h"
#include "platform/compressed/inflated_source.h"
#include "platform/compressed/unpacked_bytes.h"
#include "platform/compressed/zlib_functions.h"
#include "platform/other_archives/byte_window.h"

namespace mirnovet {
namespace {

constexpr std::size_t kEndRecord = 22;
constexpr std::size_t kLocalHeader = 30;
constexpr std::size_t kMaxMembers = 65535;
// A ZIP that holds a disk image holds a few files; one of tens of thousands
// has a directory of a few MiB. A larger one is refused before its entries
// are read and kept.
constexpr std::uint64_t kMaxDirectory = 16 * 1024 * 1024;
constexpr std::size_t kChunk = 64 * 1024;
// What is unpacked of a deflated member before its kind is told.
constexpr std::uint64_t kFirstBytes = 64 * 1024;

// The caller makes sure that four bytes exist from `at`.
bool Signature(std::span<const std::uint8_t> bytes, std::size_t at, std::uint8_t a,
               std::uint8_t b) {
  return bytes[at] == 'P' && bytes[at + 1] == 'K' && bytes[at + 2] == a && bytes[at + 3] == b;
}

std::string Damaged(const std::string& what) {
  return "not a disk image: a damaged ZIP file (" + what + ")";
}

// A stored member, copied whole and checked against its CRC.
Unwrapped UnpackStored(ByteSource& zip, std::uint64_t dataAt, const ZipCentralEntry& member) {
  const ZlibFunctions* zlib = Zlib();
  if (zlib == nullptr) return Unwrapped::Failed(kNoZlib);
  if (member.packedSize != member.size) return Unwrapped::Failed(Damaged("member's data damaged"));
  UnpackedBytes out;
  std::vector<std::uint8_t> in(kChunk);
  uLong crc = zlib->crc32(0, nullptr, 0);
  for (std::uint64_t done = 0; done < member.packedSize;) {
    const std::size_t count =
        static_cast<std::size_t>(std::min<std::uint64_t>(kChunk, member.packedSize - done));
    if (!zip.ReadAt(dataAt + done, std::span(in).first(count))) {
      return Unwrapped::Failed("not a disk image: a ZIP file that cannot be read");
    }
    done += count;
    crc = zlib->crc32(crc, in.data(), static_cast<uInt>(count));
    if (!out.Append(std::span(in).first(count))) {
      return Unwrapped::Failed("cannot unpack the ZIP file: " + out.error());
    }
  }
  if (crc != member.crc) return Unwrapped::Failed(Damaged("member's data damaged"));
  return Unwrapped::Disk(out.Finish());
}

}  // namespace

std::optional<std::vector<ZipCentralEntry>> ReadZipDirectory(ByteSource& zip,
                                                             std::string& problem) {
  if (zip.Size() < kEndRecord) return std::nullopt;
  std::array<std::uint8_t, 4> first{};
  if (!zip.ReadAt(0, first)) return std::nullopt;
  // An empty archive starts with its end record.
  if (!Signature(first, 0, 3, 4) && !Signature(first, 0, 5, 6)) return std::nullopt;
  std::vector<ZipCentralEntry> members;
  ByteWindow window(zip);
  const ZipDirectoryPlace place = FindZipDirectory(window);
  switch (place.fault) {
    case ZipDirectoryFault::kNone:
    case ZipDirectoryFault::kNotThere:
      break;
    case ZipDirectoryFault::kNoEndRecord:
    case ZipDirectoryFault::kOnEarlierDisk:
      problem = Damaged("no central directory");
      return members;
    case ZipDirectoryFault::kPastTheEnd:
      problem = Damaged("central directory past the end");
      return members;
  }
  if (place.size > kMaxDirectory) {
    problem = Damaged("central directory too large");
    return members;
  }
  if (place.fault == ZipDirectoryFault::kNotThere) {
    problem = Damaged("central directory cut short");
    return members;
  }
  ZipDirectoryReader entries(window, place);
  while (const ZipCentralEntry* entry = entries.Next()) {
    if (members.size() == kMaxMembers) return members;
    members.push_back(*entry);
  }
  if (entries.Fault() == ZipEntryFault::kReadError) {
    problem = "not a disk image: a ZIP file that cannot be read";
  } else if (entries.Fault() == ZipEntryFault::kDamaged) {
    problem = Damaged("central directory cut short");
  }
  if (!problem.empty()) members.clear();
  return members;
}

Unwrapped UnpackZipMember(const std::shared_ptr<ByteSource>& zip, const ZipCentralEntry& member) {
  if ((member.flags & 1) != 0) {
    return Unwrapped::Failed("not a disk image: a ZIP file whose image is encrypted");
  }
  if (member.method != 0 && member.method != 8) {
    return Unwrapped::Failed("not a disk image: a ZIP file packed by method " +
                             std::to_string(member.method) + ", which is not read here");
  }
  std::array<std::uint8_t, kLocalHeader> local{};
  if (member.localHeader > zip->Size() || zip->Size() - member.localHeader < kLocalHeader ||
      !zip->ReadAt(member.localHeader, local) || !Signature(local, 0, 3, 4)) {
    return Unwrapped::Failed(Damaged("member header missing"));
  }
  const std::uint64_t dataAt =
      member.localHeader + kLocalHeader + Little16(local, 26) + Little16(local, 28);
  if (dataAt > zip->Size() || member.packedSize > zip->Size() - dataAt) {
    return Unwrapped::Failed(Damaged("member cut short"));
  }
  if (member.method == 0) return UnpackStored(*zip, dataAt, member);
  if (member.size > kUnpackLimit) {
    return Unwrapped::Failed(DescribeInflateFault(InflateFault::kTooLarge, Framing::kRawDeflate));
  }
  // A small deflated stream can stand for gigabytes: what the directory
  // says the member holds is all that is ever unpacked, and only as far as
  // it is read. The first bytes are unpacked at once, so that a member
  // damaged from its start is refused here.
  auto disk = std::make_unique<InflatedSource>(
      PackedStream{zip, dataAt, member.packedSize, Framing::kRawDeflate, member.crc}, member.size);
  if (!disk->Reach(kFirstBytes)) {
    return Unwrapped::Failed(DescribeInflateFault(disk->Fault(), Framing::kRawDeflate));
  }
  disk->ReachAhead();
  return Unwrapped::Disk(std::move(disk));
}

namespace {

class ZipFiles : public HeldFiles {
 public:
  ZipFiles(std::shared_ptr<ByteSource> zip, std::vector<ZipCentralEntry> members)
      : zip_(std::move(zip)), members_(std::move(members)) {}
  std::size_t Count() const override { return members_.size(); }
  const std::string& Name(std::size_t index) const override { return members_[index].name; }
  Unwrapped Unpack(std::size_t index) override { return UnpackZipMember(zip_, members_[index]); }

 private:
  std::shared_ptr<ByteSource> zip_;
  std::vector<ZipCentralEntry> members_;
};

}  // namespace

Unwrapped ProbeZip(ImageFile& file) {
  std::string problem;
  std::optional<std::vector<ZipCentralEntry>> members = ReadZipDirectory(*file.bytes, problem);
  if (!members) return {};
  if (!problem.empty()) return Unwrapped::Failed(problem);
  // A ZIP of one image and its description is the usual form.
  std::erase_if(*members, [](const ZipCentralEntry& member) {
    return member.name.ends_with('/') || member.size == 0;
  });
  return Unwrapped::Files(std::make_unique<ZipFiles>(std::move(file.bytes), std::move(*members)));
}

}  // namespace mirnovet
