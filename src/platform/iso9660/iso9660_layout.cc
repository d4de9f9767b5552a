// Primary volume descriptor (a 2048-byte sector): 0 type | 1 "CD001" | 6 version
//   40 volume identifier (32) | 128 logical block size (2, little-endian)
//   156 the root directory's record (34)
#include "platform/iso9660/iso9660_layout.h"

#include <algorithm>

#include "platform/base/little_endian.h"

namespace mirnovet {
namespace {

constexpr std::uint64_t kDescriptorSize = 2048;
constexpr std::uint64_t kFirstDescriptor = 16;
constexpr std::uint64_t kMaxDescriptors = 64;
constexpr std::uint8_t kPrimary = 1;
constexpr std::uint8_t kTerminator = 255;
constexpr std::size_t kLabelLength = 11;
constexpr std::size_t kMinRecord = 34;
constexpr std::string_view kIsoProblemRecord = "directory record that does not fit";
constexpr std::string_view kIsoIntoAnother = "directory runs into another one";
// Between two sessions lie the first's lead-out and the next's lead-in and
// pregap: 11,400 sectors after the first session, 6,900 after later ones.
constexpr std::uint64_t kMaxSessionGap = 12000;
constexpr std::uint64_t kMaxSessions = 99;

// The caller must have checked the record: nothing here tests that it holds 33 bytes plus the
// identifier length in byte 32. Extent and size are stored in both byte orders, and the
// little-endian copy, which comes first, is the one read.
IsoRecord DecodeRecord(std::span<const std::uint8_t> record) {
  IsoRecord decoded;
  decoded.extent = Little32(record, 2);
  decoded.size = Little32(record, 10);
  std::copy_n(record.begin() + 18, 7, decoded.recorded.begin());
  decoded.flags = record[25];
  const std::size_t length = record[32];
  decoded.identifier.assign(record.begin() + 33, record.begin() + 33 + length);
  return decoded;
}

}  // namespace

namespace {

// `session` is a start in 2048-byte sectors; session 0 puts the first descriptor at byte 16 * 2048
// = 32768. Descriptors of other types are passed over, but a short image, a failed read or a
// sector without the mark ends the search.
std::optional<IsoVolume> ReadIsoVolumeAt(ByteSource& image, std::uint64_t session) {
  std::array<std::uint8_t, kDescriptorSize> sector{};
  for (std::uint64_t i = 0; i < kMaxDescriptors; ++i) {
    const std::uint64_t at = (session + kFirstDescriptor + i) * kDescriptorSize;
    if (image.Size() < at + kDescriptorSize || !image.ReadAt(at, sector)) return std::nullopt;
    if (std::string_view(reinterpret_cast<const char*>(sector.data()) + 1, 5) != "CD001") {
      return std::nullopt;
    }
    if (sector[0] == kTerminator) return std::nullopt;
    if (sector[0] != kPrimary) continue;
    IsoVolume volume;
    volume.blockSize = Little16(sector, 128);
    // ParseIsoDirectory divides by the block size, so a zero must not get past here.
    if (volume.blockSize != 512 && volume.blockSize != 1024 && volume.blockSize != 2048) {
      return std::nullopt;
    }
    const std::span<const std::uint8_t> root = std::span(sector).subspan(156, kMinRecord);
    if (root[0] < kMinRecord) return std::nullopt;
    volume.spaceSize = Little32(sector, 80);
    volume.rootExtent = Little32(root, 2);
    volume.rootSize = Little32(root, 10);
    std::string label(sector.begin() + 40, sector.begin() + 40 + kLabelLength);
    // The view needs its explicit length, or it would end before the NUL. For a label of padding
    // alone find_last_not_of gives npos, npos + 1 wraps to 0, everything is erased and the label
    // stays unset.
    label.erase(label.find_last_not_of(std::string_view(" \0", 2)) + 1);
    if (!label.empty()) volume.label = label;
    return volume;
  }
  return std::nullopt;
}

// Probes with six bytes instead of a whole sector, as the search may try some 12,000 sectors per
// session.
bool DescriptorAt(ByteSource& image, std::uint64_t sector) {
  std::array<std::uint8_t, 6> head{};
  const std::uint64_t at = sector * kDescriptorSize;
  return image.Size() >= at + kDescriptorSize && image.ReadAt(at, head) && head[0] == kPrimary &&
         std::string_view(reinterpret_cast<const char*>(head.data()) + 1, 5) == "CD001";
}

}  // namespace

std::optional<IsoVolume> ReadIsoVolume(ByteSource& image) {
  return ReadIsoVolumeAt(image, 0);
}

std::optional<IsoVolume> ReadNewestIsoVolume(ByteSource& image) {
  std::optional<IsoVolume> newest = ReadIsoVolumeAt(image, 0);
  // The volume's space is counted in logical blocks but used below as a count of sectors, which
  // holds only when both are 2048 bytes.
  if (!newest || newest->blockSize != kDescriptorSize) return newest;
  const std::uint64_t sectors = image.Size() / kDescriptorSize;
  std::uint64_t sessionEnd = newest->spaceSize;
  for (std::uint64_t session = 1; session < kMaxSessions; ++session) {
    std::optional<IsoVolume> next;
    std::uint64_t start = sessionEnd;
    // After a first session of 1,000 sectors, starts 1,000 to 13,000 are tried, so the first
    // sector probed is 1,016. A sector that passes the probe but yields no volume does not end the
    // search.
    for (; start <= sessionEnd + kMaxSessionGap && start + kFirstDescriptor < sectors; ++start) {
      if (!DescriptorAt(image, start + kFirstDescriptor)) continue;
      next = ReadIsoVolumeAt(image, start);
      if (next) break;
    }
    // A space of 0 would put the next search at this same start and find the same session again.
    if (!next || next->spaceSize == 0) break;
    newest = next;
    // Writers count a later session's space from the start of the disc or
    // (genisoimage -C) from the session's own start.
    sessionEnd = next->spaceSize > start ? next->spaceSize : start + next->spaceSize;
  }
  return newest;
}

std::vector<IsoRecord> ParseIsoDirectory(std::span<const std::uint8_t> data,
                                         std::uint32_t blockSize, std::string& problem,
                                         bool overlong) {
  std::vector<IsoRecord> records;
  std::size_t at = 0;
  bool selfSeen = false;
  while (at < data.size()) {
    const std::size_t blockEnd = std::min(data.size(), (at / blockSize + 1) * blockSize);
    const std::size_t length = data[at];
    // Must come before the padding test, which would skip the empty block and walk on into
    // whatever follows.
    if (length == 0 && overlong && at % blockSize == 0) break;
    if (length == 0) {  // the rest of this block is padding
      at = blockEnd;
      continue;
    }
    // The order matters: byte 32 may be read only once the record is known to have 34 bytes inside
    // its block. Records found before a bad one are still returned.
    if (length < kMinRecord || at + length > blockEnd || std::size_t{33} + data[at + 32] > length) {
      problem = kIsoProblemRecord;
      break;
    }
    IsoRecord record = DecodeRecord(data.subspan(at, length));
    at += length;
    // "." and ".." are the one-byte identifiers 0 and 1.
    if (record.identifier.size() == 1 && record.identifier[0] == '\0') {
      if (selfSeen) {
        problem = kIsoIntoAnother;
        break;
      }
      selfSeen = true;
      continue;
    }
    if (record.identifier.size() == 1 && record.identifier[0] == '\1') continue;
    records.push_back(std::move(record));
  }
  return records;
}

std::string IsoDosName(std::string_view identifier) {
  // Without a ';' find gives npos and substr keeps the whole identifier. An identifier such as
  // ";1" becomes empty, and the listing leaves such records out.
  std::string name(identifier.substr(0, identifier.find(';')));
  if (!name.empty() && name.back() == '.') name.pop_back();
  return name;
}

}  // namespace mirnovet
