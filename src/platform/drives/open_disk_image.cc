// Telling an image's kind by its content: first the containers that hold a
// disk (compressed, zipped, recorded track by track, in VHD blocks, as raw
// CD sectors), whose disk is then told in turn; then the disks themselves.
#include "platform/drives/open_disk_image.h"

#include <array>
#include <cstring>
#include <filesystem>

#include "platform/cd_dumps/cue_sheet.h"
#include "platform/cd_dumps/nrg_image.h"
#include "platform/cd_dumps/raw_cd.h"
#include "platform/compressed/gzip_image.h"
#include "platform/compressed/zip_image.h"
#include "platform/fat/fat_image.h"
#include "platform/fat/stand_in_boot_sector.h"
#include "platform/fat/tsk_image.h"
#include "platform/fat/tsk_library.h"
#include "platform/images/image_file_source.h"
#include "platform/iso9660/iso9660_image.h"
#include "platform/sector_files/imd_image.h"
#include "platform/sector_files/td0_image.h"
#include "platform/sector_files/vhd_image.h"

namespace mirnovet {
namespace {

// A ZIP holding a gzip file holding an image is as deep as collections go.
constexpr int kMaxNesting = 3;
constexpr std::string_view kNoSuchVolume = "no such volume on the disk";

DiskImageOpening Refused(std::string why) {
  DiskImageOpening opening;
  opening.error = std::move(why);
  return opening;
}

// Whether 512 bytes at `offset` are a FAT boot sector.
bool FatVolumeAt(ByteSource& source, std::uint64_t offset) {
  std::array<std::uint8_t, 512> sector{};
  return source.Size() >= offset + sector.size() && source.ReadAt(offset, sector) &&
         ParseFatBootSector(sector).has_value();
}

// The disks themselves: a FAT volume (a floppy, or a partition on its
// own), an ISO 9660 CD, or a hard disk's FAT partitions.
DiskImageOpening OpenVolume(std::unique_ptr<ByteSource> source, std::size_t volume) {
  DiskImageOpening opening;
  if (auto patched = WithStandInBootSector(source)) source = std::move(patched);
  auto tsk = std::make_unique<TskImage>(*source);
  // A FAT boot sector at the start is a floppy (or a partition on its own).
  // An ISO's first 32 KiB are its system area, which a hybrid image fills
  // with a partition table: so the ISO comes before the partitions.
  if (auto fat = FatImage::Open(source, tsk, 0)) {
    if (volume > 0) return Refused(std::string(kNoSuchVolume));
    opening.image = std::move(fat);
    return opening;
  }
  if (auto iso = Iso9660Image::Open(source)) {
    if (volume > 0) return Refused(std::string(kNoSuchVolume));
    opening.image = std::move(iso);
    return opening;
  }
  std::vector<std::uint64_t> volumes;
  for (const std::uint64_t offset : tsk->MbrPartitionOffsets()) {
    if (offset != 0 && FatVolumeAt(*source, offset)) volumes.push_back(offset);
  }
  if (volumes.empty()) {
    // No FAT volume could be looked for without the library: say so.
    std::string unloaded;
    return Refused(LoadTskLibrary(unloaded) ? std::string(kNotADiskImage) : unloaded);
  }
  opening.volumes = volumes.size();
  if (volume >= volumes.size()) return Refused(std::string(kNoSuchVolume));
  opening.image = FatImage::Open(source, tsk, volumes[volume]);
  if (!opening.image) opening.error = "a FAT partition that cannot be read";
  return opening;
}

DiskImageOpening Open(std::unique_ptr<ByteSource> source, std::size_t volume, int depth);

// The disk a container gave, told in turn; `what` names the container for
// the refusal when it holds none.
DiskImageOpening OpenInner(Unwrapped unwrapped, std::size_t volume, int depth,
                           std::string_view what) {
  if (!unwrapped.disk) return Refused(unwrapped.error);
  DiskImageOpening inner = Open(std::move(unwrapped.disk), volume, depth + 1);
  if (!inner.image && inner.error == kNotADiskImage) {
    inner.error = "not a disk image: " + std::string(what) + " holding no disk of a known kind";
  }
  return inner;
}

DiskImageOpening OpenZip(ByteSource& zip, const std::vector<ZipCentralEntry>& members,
                         std::size_t volume, int depth) {
  // The first member that is a disk is the disk; a ZIP of one image and
  // its description is the usual form.
  std::string firstError;
  for (const ZipCentralEntry& member : members) {
    if (member.name.ends_with('/') || member.size == 0) continue;
    Unwrapped unpacked = UnpackZipMember(zip, member);
    if (!unpacked.disk) {
      if (firstError.empty()) firstError = unpacked.error;
      continue;
    }
    DiskImageOpening inner = Open(std::move(unpacked.disk), volume, depth + 1);
    if (inner.image || inner.error == kNoSuchVolume) return inner;
    if (firstError.empty() && inner.error != kNotADiskImage) firstError = inner.error;
  }
  return Refused(firstError.empty() ? "not a disk image: a ZIP file holding no image" : firstError);
}

DiskImageOpening Open(std::unique_ptr<ByteSource> source, std::size_t volume, int depth) {
  if (source->Size() == 0) return Refused(std::string(kNotADiskImage));
  if (depth < kMaxNesting) {
    if (LooksLikeGzip(*source)) {
      return OpenInner(UnpackGzip(*source), volume, depth, "a gzip file");
    }
    std::string problem;
    if (const auto members = ReadZipDirectory(*source, problem)) {
      if (!problem.empty()) return Refused(problem);
      return OpenZip(*source, *members, volume, depth);
    }
    if (Unwrapped imd = UnpackImd(*source); imd.Recognised()) {
      return OpenInner(std::move(imd), volume, depth, "an ImageDisk file");
    }
    if (Unwrapped td0 = UnpackTd0(*source); td0.Recognised()) {
      return OpenInner(std::move(td0), volume, depth, "a Teledisk file");
    }
    if (Unwrapped vhd = OpenDynamicVhd(source); vhd.Recognised()) {
      return OpenInner(std::move(vhd), volume, depth, "a dynamic VHD");
    }
    if (Unwrapped nrg = OpenNrg(source); nrg.Recognised()) {
      return OpenInner(std::move(nrg), volume, depth, "a Nero image");
    }
    if (const auto layout = DetectRawCd(*source, 0, problem)) {
      return OpenInner(OpenRawCd(source, *layout), volume, depth, "a raw CD image");
    }
    if (!problem.empty()) return Refused(problem);
  }
  return OpenVolume(std::move(source), volume);
}

// A file of that name in `dir`, found as DOS found names whatever their
// case (sheets written on DOS name their BIN in upper case).
std::string FindInDirectory(const std::filesystem::path& dir, const std::string& name) {
  const std::filesystem::path exact = dir / name;
  std::error_code failure;
  if (std::filesystem::exists(exact, failure)) return exact.string();
  const auto folded = [](std::string text) {
    for (char& c : text) {
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return text;
  };
  for (const auto& entry : std::filesystem::directory_iterator(dir, failure)) {
    if (folded(entry.path().filename().string()) == folded(name)) return entry.path().string();
  }
  return exact.string();
}

// The data track a CUE sheet names, as a CD.
DiskImageOpening OpenCueSheet(const std::string& sheetPath, const std::string& text,
                              std::size_t volume) {
  std::string problem;
  const std::optional<CueDataTrack> track = ParseCueSheet(text, problem);
  if (!track) return Refused("not a disk image: " + problem);
  // The name is the sheet's own: only its last part counts, so that a
  // sheet cannot send the reading elsewhere than beside itself.
  std::string name = track->file;
  for (char& c : name) {
    if (c == '\\') c = '/';
  }
  name = std::filesystem::path(name).filename().string();
  if (name.empty() || name == "." || name == "..") {
    return Refused("not a disk image: a CUE sheet naming no file");
  }
  const std::string binPath = FindInDirectory(std::filesystem::path(sheetPath).parent_path(), name);
  auto bin = std::make_unique<ImageFileSource>(binPath);
  if (!bin->ok()) {
    return Refused("a CUE sheet whose data file " + name +
                   " cannot be read: " + std::strerror(bin->error()));
  }
  const std::uint32_t sectorSize = track->mode == "MODE1/2048"   ? 2048
                                   : track->mode == "MODE2/2336" ? 2336
                                                                 : 2352;
  const std::optional<RawCdLayout> layout =
      LayoutOfMode(*bin, track->mode, track->startSector * sectorSize, problem);
  if (!layout) return Refused(problem);
  std::unique_ptr<ByteSource> file = std::move(bin);
  Unwrapped cd = OpenRawCd(file, *layout);
  return OpenInner(std::move(cd), volume, 1, "a CUE sheet's data track");
}

}  // namespace

DiskImageOpening OpenDiskImage(std::unique_ptr<ByteSource> source, std::size_t volume) {
  return Open(std::move(source), volume, 0);
}

DiskImageOpening OpenDiskImage(const std::string& path, std::size_t volume) {
  auto file = std::make_unique<ImageFileSource>(path);
  if (!file->ok()) return Refused(std::strerror(file->error()));
  if (const std::optional<std::string> sheet = ReadCueSheet(*file)) {
    return OpenCueSheet(path, *sheet, volume);
  }
  return OpenDiskImage(std::unique_ptr<ByteSource>(std::move(file)), volume);
}

}  // namespace mirnovet
