// Sector numbers start at 1 on a DOS disk, but a copy-protected track may
// carry a sector more, numbered 0, 10 or 0xF7, or of another size. DOS
// found each track's sectors by their IDs and never saw those, so the
// layout is the one most tracks have: their usual first and last number.
#include "platform/sector_files/floppy_tracks.h"

#include <algorithm>

namespace mirnovet {
namespace {

using Tally = std::map<std::uint32_t, std::size_t>;

// The value counted most often (the lowest of equals).
std::uint32_t Commonest(const Tally& tally) {
  return std::max_element(tally.begin(), tally.end(),
                          [](const auto& a, const auto& b) { return a.second < b.second; })
      ->first;
}

// Reads fail where they touch a sector the disk did not give.
class PlainFloppySource : public ByteSource {
 public:
  // `readable` holds one flag for each `sectorSize` bytes of `bytes`, in the same order.
  PlainFloppySource(std::vector<std::uint8_t> bytes, std::vector<bool> readable,
                    std::uint32_t sectorSize)
      : bytes_(std::move(bytes)), readable_(std::move(readable)), sectorSize_(sectorSize) {}
  std::uint64_t Size() const override { return bytes_.size(); }
  bool ReadAt(std::uint64_t offset, std::span<std::uint8_t> buffer) override {
    // Subtracting from the size, not adding to `offset`, keeps a huge offset from wrapping round.
    // An empty read right at the end still succeeds.
    if (offset > bytes_.size() || buffer.size() > bytes_.size() - offset) return false;
    // Without this, the last-byte sum below would wrap at offset 0 and the loop would run past the
    // flags.
    if (buffer.empty()) return true;
    // With 512-byte sectors, 20 bytes at offset 500 end at byte 519, so sectors 0 and 1 are both
    // checked. Nothing is copied unless all of them are readable.
    for (std::uint64_t s = offset / sectorSize_; s <= (offset + buffer.size() - 1) / sectorSize_;
         ++s) {
      if (!readable_[s]) return false;
    }
    std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(offset), buffer.size(),
                buffer.begin());
    return true;
  }

 private:
  std::vector<std::uint8_t> bytes_;
  std::vector<bool> readable_;
  std::uint32_t sectorSize_;
};

}  // namespace

void FloppyTracks::Add(std::uint32_t cylinder, std::uint32_t head, std::uint32_t number,
                       std::span<const std::uint8_t> bytes, std::uint32_t size, bool readable) {
  // The lookup creates a missing entry, and a size of 0 marks one not yet filled in.
  Sector& sector = sectors_[{cylinder, head, number}];
  // A sector recorded twice (a copy-protected track) keeps its first reading.
  if (sector.size != 0) return;
  sector.bytes.assign(bytes.begin(), bytes.end());
  sector.size = size;
  // A reading whose length differs from `size` counts as unreadable, yet its place still counts
  // towards the geometry.
  sector.readable = readable && bytes.size() == size;
}

std::pair<std::uint32_t, std::uint32_t> FloppyTracks::UsualNumbers(std::uint32_t size) const {
  // Each track's lowest and highest number among the sectors of the size.
  std::map<std::pair<std::uint32_t, std::uint32_t>, std::pair<std::uint32_t, std::uint32_t>> tracks;
  for (const auto& [place, sector] : sectors_) {
    if (sector.size != size) continue;
    const auto track = std::make_pair(std::get<0>(place), std::get<1>(place));
    const std::uint32_t number = std::get<2>(place);
    const auto [at, added] = tracks.try_emplace(track, number, number);
    if (added) continue;
    at->second.first = std::min(at->second.first, number);
    at->second.second = std::max(at->second.second, number);
  }
  Tally firsts;
  for (const auto& [track, numbers] : tracks) ++firsts[numbers.first];
  const std::uint32_t first = Commonest(firsts);
  Tally lasts;
  for (const auto& [track, numbers] : tracks) {
    if (numbers.second >= first) ++lasts[numbers.second];
  }
  return {first, lasts.empty() ? first : Commonest(lasts)};
}

std::unique_ptr<ByteSource> FloppyTracks::Build(std::string& problem) {
  if (sectors_.empty()) {
    problem = "a floppy image holding no sectors";
    return nullptr;
  }
  Tally sizes;
  std::uint32_t cylinders = 0;
  std::uint32_t heads = 0;
  for (const auto& [place, sector] : sectors_) {
    ++sizes[sector.size];
    cylinders = std::max(cylinders, std::get<0>(place) + 1);
    heads = std::max(heads, std::get<1>(place) + 1);
  }
  const std::uint32_t size = Commonest(sizes);
  const auto [lowest, highest] = UsualNumbers(size);
  const std::uint64_t perTrack = std::uint64_t{highest} - lowest + 1;
  const std::uint64_t count = std::uint64_t{cylinders} * heads * perTrack;
  // 256 cylinders, 2 heads, 256 sectors of 8 KiB would be 1 GiB: nothing a
  // floppy held.
  if (count * size > 64 * 1024 * 1024) {
    problem = "a floppy image of an impossible geometry";
    return nullptr;
  }
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(count * size));
  std::vector<bool> readable(static_cast<std::size_t>(count), false);
  for (const auto& [place, sector] : sectors_) {
    const std::uint32_t number = std::get<2>(place);
    if (sector.size != size || !sector.readable) continue;
    if (number < lowest || number > highest) continue;
    const std::uint64_t index =
        (std::uint64_t{std::get<0>(place)} * heads + std::get<1>(place)) * perTrack +
        (number - lowest);
    std::copy(sector.bytes.begin(), sector.bytes.end(),
              bytes.begin() + static_cast<std::ptrdiff_t>(index * size));
    readable[static_cast<std::size_t>(index)] = true;
  }
  sectors_.clear();
  return std::make_unique<PlainFloppySource>(std::move(bytes), std::move(readable), size);
}

}  // namespace mirnovet
