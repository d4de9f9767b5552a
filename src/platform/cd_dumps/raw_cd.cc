// A raw sector: 0 sync (00, ten FF, 00) | 12 address (3) | 15 mode |
//   16 mode 1: data (2048), EDC and ECC | 16 mode 2: subheader (8, its
//   third byte the submode, bit 5 for form 2) | 24 form 1 data (2048).
#include "platform/cd_dumps/raw_cd.h"

#include <algorithm>
#include <array>

namespace mirnovet {
namespace {

constexpr std::uint32_t kData = 2048;
constexpr std::uint32_t kRaw = 2352;
constexpr std::uint32_t kRawWithSubchannel = 2448;
constexpr std::uint64_t kFirstDescriptor = 16;
constexpr std::array<std::uint8_t, 12> kSync = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                                0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
constexpr std::uint8_t kForm2 = 0x20;
// The volume descriptors a session holds: the set is at most this long.
constexpr std::uint64_t kDescriptorSectors = 64;
// Sector addresses count from 00:02:00, after the lead-in's two seconds.
constexpr std::uint64_t kLeadInFrames = 150;

// A BCD byte's value; nullopt for one that is no BCD.
std::optional<unsigned> FromBcd(std::uint8_t byte) {
  if ((byte >> 4) > 9 || (byte & 0xF) > 9) return std::nullopt;
  return (byte >> 4) * 10u + (byte & 0xFu);
}

// The disc address in a sector header's minutes, seconds and frames.
std::optional<std::uint64_t> HeaderLba(std::span<const std::uint8_t> header) {
  const auto minutes = FromBcd(header[12]);
  const auto seconds = FromBcd(header[13]);
  const auto frames = FromBcd(header[14]);
  if (!minutes || !seconds || !frames || *seconds > 59 || *frames > 74) return std::nullopt;
  const std::uint64_t address = (*minutes * 60ull + *seconds) * 75 + *frames;
  if (address < kLeadInFrames) return std::nullopt;
  return address - kLeadInFrames;
}

bool SyncAt(ByteSource& file, std::uint64_t at) {
  std::array<std::uint8_t, 12> bytes{};
  // The size tests come first so that a position near or past the end answers false without a
  // read.
  return at <= file.Size() && file.Size() - at >= bytes.size() && file.ReadAt(at, bytes) &&
         bytes == kSync;
}

// The header and subheader of the raw sector `index` of the track.
std::optional<std::array<std::uint8_t, 24>> HeaderOf(ByteSource& file, const RawCdLayout& layout,
                                                     std::uint64_t index) {
  std::array<std::uint8_t, 24> header{};
  const std::uint64_t at = layout.start + index * layout.sectorSize;
  if (at > file.Size() || file.Size() - at < header.size() || !file.ReadAt(at, header)) {
    return std::nullopt;
  }
  return header;
}

// Mode and form of the raw track from its volume descriptor's sector (the
// first sector when the track is shorter), setting where the data lies.
bool SetDataOffset(ByteSource& file, RawCdLayout& layout, std::string& problem) {
  const std::uint64_t probe = layout.sectorCount > kFirstDescriptor ? kFirstDescriptor : 0;
  const auto header = HeaderOf(file, layout, probe);
  if (!header) return false;
  const std::uint8_t mode = (*header)[15];
  // A header with no address (zeroed by the dump) leaves the track at 0.
  const std::optional<std::uint64_t> lba = HeaderLba(*header);
  layout.firstLba = lba && *lba >= probe ? *lba - probe : 0;
  if (mode == 1) {
    layout.dataOffset = 16;
    return true;
  }
  if (mode == 2) {
    if (((*header)[18] & kForm2) != 0) {
      problem = "a CD image of an unsupported mode 2 form (form 2 sectors hold no CD-ROM data)";
      return false;
    }
    layout.dataOffset = 24;
    return true;
  }
  problem = "a CD image of an unsupported mode (" + std::to_string(mode) + ")";
  return false;
}

}  // namespace

std::optional<std::uint64_t> RawCdSource::SectorInFile(std::uint64_t lba) const {
  std::uint64_t index = 0;
  if (lba >= layout_.firstLba) {
    index = lba - layout_.firstLba;
  } else if (layout_.firstLba >= kFirstDescriptor + kDescriptorSectors && lba >= kFirstDescriptor &&
             lba < kFirstDescriptor + kDescriptorSectors && lba < layout_.sectorCount) {
    index = lba;
  } else {
    return std::nullopt;
  }
  return layout_.start + index * layout_.sectorSize + layout_.dataOffset;
}

bool RawCdSource::ReadAt(std::uint64_t offset, std::span<std::uint8_t> buffer) {
  if (offset > Size() || buffer.size() > Size() - offset) return false;
  std::size_t done = 0;
  while (done < buffer.size()) {
    const std::uint64_t sector = (offset + done) / kData;
    const std::uint64_t within = (offset + done) % kData;
    const std::size_t count =
        static_cast<std::size_t>(std::min<std::uint64_t>(kData - within, buffer.size() - done));
    const std::optional<std::uint64_t> at = SectorInFile(sector);
    if (!at || !file_->ReadAt(*at + within, buffer.subspan(done, count))) return false;
    done += count;
  }
  return true;
}

// No sync pattern at `start` gives nullopt with `problem` untouched, meaning this is no raw image.
// With a sync pattern, a failure always leaves a reason in `problem`, provided it came in empty or
// already set.
std::optional<RawCdLayout> DetectRawCd(ByteSource& file, std::uint64_t start,
                                       std::string& problem) {
  if (!SyncAt(file, start)) return std::nullopt;
  RawCdLayout layout;
  layout.start = start;
  // The second sector's sync pattern shows the spacing. 2448 is chosen just when a sync stands
  // there and none at 2352; a file with a single sector has neither and counts as 2352.
  layout.sectorSize = SyncAt(file, start + kRaw) || !SyncAt(file, start + kRawWithSubchannel)
                          ? kRaw
                          : kRawWithSubchannel;
  // The division drops an incomplete sector at the end.
  layout.sectorCount = (file.Size() - start) / layout.sectorSize;
  if (layout.sectorCount == 0 || !SetDataOffset(file, layout, problem)) {
    if (problem.empty()) problem = "a CD image too short to hold a volume";
    return std::nullopt;
  }
  return layout;
}

Unwrapped OpenRawCd(std::unique_ptr<ByteSource>& file, const RawCdLayout& layout) {
  return Unwrapped::Disk(std::make_unique<RawCdSource>(std::move(file), layout));
}

std::optional<RawCdLayout> LayoutOfMode(ByteSource& file, std::string_view mode,
                                        std::uint64_t start, std::string& problem) {
  RawCdLayout layout;
  layout.start = start;
  if (mode == "MODE1/2048" || mode == "MODE2/2048") {
    layout.sectorSize = kData;
    layout.dataOffset = 0;
  } else if (mode == "MODE2/2336") {
    layout.sectorSize = 2336;
    // These sectors lack the sync pattern and header, so just the 8-byte subheader comes before
    // the data.
    layout.dataOffset = 8;
  } else if (mode == "MODE1/2352" || mode == "MODE2/2352") {
    // The data offset is left open here, because SetDataOffset takes it from the sector's own
    // header further down, not from the mode named.
    layout.sectorSize = kRaw;
  } else {
    problem = "a CD image whose track is of mode " + std::string(mode) + ", which holds no files";
    return std::nullopt;
  }
  // Must come before the subtraction below, which would wrap around for a start past the end.
  if (start > file.Size()) {
    problem = "a CD image whose track starts past the end of its file";
    return std::nullopt;
  }
  layout.sectorCount = (file.Size() - start) / layout.sectorSize;
  // Just raw sectors carry a sync pattern and a mode byte to check; for the other sizes the named
  // mode is taken at its word.
  if (layout.sectorSize == kRaw) {
    if (!SyncAt(file, start)) {
      problem = "a CD image whose raw sectors have no sync pattern";
      return std::nullopt;
    }
    if (!SetDataOffset(file, layout, problem)) return std::nullopt;
  }
  return layout;
}

Unwrapped ProbeRawCd(ImageFile& file) {
  std::string problem;
  const std::optional<RawCdLayout> layout = DetectRawCd(*file.bytes, 0, problem);
  if (layout) return OpenRawCd(file.bytes, *layout);
  if (!problem.empty()) return Unwrapped::Failed(problem);
  return {};
}

}  // namespace mirnovet
