// The sectors of a floppy recorded track by track (ImageDisk, Teledisk),
// laid out as the plain image DOS saw: cylinder by cylinder, head by head,
// each track's sectors in the order of their numbers. A sector the disk
// could not give (never read, or read with a CRC error) reads as a failure,
// as it did on the drive.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/base/byte_source.h"

namespace mirnovet {

class FloppyTracks {
 public:
  // `bytes` empty for a sector whose data is missing or unreadable.
  void Add(std::uint32_t cylinder, std::uint32_t head, std::uint32_t number,
           std::span<const std::uint8_t> bytes, std::uint32_t size, bool readable);

  // The plain image: every track laid out as most tracks are, from their
  // usual first sector number to their usual last, of the size most sectors
  // have (a sector of another size or numbered outside is left out, as DOS
  // could not read it either); nullptr, with `problem` set, when no sector was
  // recorded.
  std::unique_ptr<ByteSource> Build(std::string& problem);

 private:
  // The first and last sector number most tracks have among sectors of
  // `size`.
  std::pair<std::uint32_t, std::uint32_t> UsualNumbers(std::uint32_t size) const;

  struct Sector {
    std::vector<std::uint8_t> bytes;
    std::uint32_t size = 0;
    bool readable = false;
  };
  std::map<std::tuple<std::uint32_t, std::uint32_t, std::uint32_t>, Sector> sectors_;
};

}  // namespace mirnovet
