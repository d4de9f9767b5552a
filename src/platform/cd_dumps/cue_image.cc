// Only the last part of the name a sheet gives counts, so that a sheet
// cannot send the reading elsewhere than beside itself.
#include "platform/cd_dumps/cue_image.h"

#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/base/ascii_case.h"
#include "platform/cd_dumps/cue_sheet.h"
#include "platform/cd_dumps/raw_cd.h"
#include "platform/images/image_file_source.h"

namespace mirnovet {
namespace {

// A file of that name in `dir`, found as DOS found names whatever their
// case (sheets written on DOS name their BIN in upper case).
std::string FindInDirectory(const std::filesystem::path& dir, const std::string& name) {
  const std::filesystem::path exact = dir / name;
  std::error_code failure;
  if (std::filesystem::exists(exact, failure)) return exact.string();
  const std::string wanted = UpperAscii(name);
  for (const auto& entry : std::filesystem::directory_iterator(dir, failure)) {
    if (UpperAscii(entry.path().filename().string()) == wanted) return entry.path().string();
  }
  return exact.string();
}

// The last part of the sheet's FILE name, with DOS's separators too.
std::string LastPart(std::string name) {
  for (char& c : name) {
    if (c == '\\') c = '/';
  }
  return std::filesystem::path(name).filename().string();
}

std::uint32_t SectorSizeOf(const std::string& mode) {
  if (mode == "MODE1/2048") return 2048;
  if (mode == "MODE2/2336") return 2336;
  return 2352;
}

}  // namespace

Unwrapped ProbeCueSheet(ImageFile& file) {
  if (file.hostPath.empty()) return {};
  const std::optional<std::string> sheet = ReadCueSheet(*file.bytes);
  if (!sheet) return {};
  std::string problem;
  const std::optional<CueDataTrack> track = ParseCueSheet(*sheet, problem);
  if (!track) return Unwrapped::Failed("not a disk image: " + problem);
  const std::string name = LastPart(track->file);
  if (name.empty() || name == "." || name == "..") {
    return Unwrapped::Failed("not a disk image: a CUE sheet naming no file");
  }
  const std::string binPath =
      FindInDirectory(std::filesystem::path(file.hostPath).parent_path(), name);
  auto bin = std::make_unique<ImageFileSource>(binPath);
  if (!bin->ok()) {
    return Unwrapped::Failed("a CUE sheet whose data file " + name +
                             " cannot be read: " + std::strerror(bin->error()));
  }
  const std::optional<RawCdLayout> layout =
      LayoutOfMode(*bin, track->mode, track->startSector * SectorSizeOf(track->mode), problem);
  if (!layout) return Unwrapped::Failed(problem);
  std::unique_ptr<ByteSource> data = std::move(bin);
  return OpenRawCd(data, *layout);
}

}  // namespace mirnovet
