// A CD-ROM dumped as raw sectors (.bin, .mdf, the data of a .cue sheet's
// track or of a Nero image): 2352 bytes a sector (sync, header, 2048 bytes
// of data, error codes), or 2448 with the subchannel after each, or 2336
// (mode 2 without sync and header). Seen through it, the CD is the plain
// 2048-byte sectors that DOS's CD driver read.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "platform/base/byte_source.h"
#include "platform/images/unwrapped.h"

namespace mirnovet {

struct RawCdLayout {
  std::uint64_t start = 0;        // the track's first byte in the file
  std::uint32_t sectorSize = 0;   // 2048, 2336, 2352 or 2448
  std::uint32_t dataOffset = 0;   // where the 2048 bytes of data sit in a sector
  std::uint64_t sectorCount = 0;  // whole sectors from start
  // The disc address of the track's first sector, as its sectors' headers
  // give it (0 for sectors without headers).
  std::uint64_t firstLba = 0;
};

// The 2048-byte sectors of a raw track, as the drive addressed them: the
// track's sectors at their disc addresses, from firstLba on. A track of a
// later session (an enhanced CD's data after its audio) also shows its own
// volume descriptors at sector 16, as a multi-session drive led DOS to the
// last session's; the other sectors before the track cannot be read.
class RawCdSource : public ByteSource {
 public:
  RawCdSource(std::unique_ptr<ByteSource> file, const RawCdLayout& layout)
      : file_(std::move(file)), layout_(layout) {}
  std::uint64_t Size() const override { return (layout_.firstLba + layout_.sectorCount) * 2048; }
  bool ReadAt(std::uint64_t offset, std::span<std::uint8_t> buffer) override;

 private:
  // Where in the file the disc's sector `lba` of the track lies; nullopt
  // for one the track does not hold.
  std::optional<std::uint64_t> SectorInFile(std::uint64_t lba) const;

  std::unique_ptr<ByteSource> file_;
  RawCdLayout layout_;
};

// Whether raw sectors begin at `start`: the 12-byte sync pattern there, and
// the sector size told by where the next sync lies. Mode 1 data follows a
// 16-byte sync and header; mode 2 form 1 a further 8-byte subheader. Not
// recognised without the sync; an error for a mode or form whose sectors
// hold no 2048 bytes of data.
std::optional<RawCdLayout> DetectRawCd(ByteSource& file, std::uint64_t start, std::string& problem);

// A file that starts with raw sectors as a CD, the file kept inside. Not
// its kind without the sync; refused as DetectRawCd refuses.
Unwrapped ProbeRawCd(ImageFile& file);

// A raw track of `file` as a CD, the file kept inside; for a layout that
// DetectRawCd gave or a sheet named.
Unwrapped OpenRawCd(std::unique_ptr<ByteSource>& file, const RawCdLayout& layout);

// The 2048-byte-data layout of a sheet's mode ("MODE1/2352", "MODE2/2352",
// "MODE1/2048", "MODE2/2336") from `start`, the sectors counted from the
// file's size; nullopt for a mode DOS could not read data from (AUDIO,
// CDG, ...). Raw sizes are checked against the sectors' own headers.
std::optional<RawCdLayout> LayoutOfMode(ByteSource& file, std::string_view mode,
                                        std::uint64_t start, std::string& problem);

}  // namespace mirnovet
