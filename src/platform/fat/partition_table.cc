// MBR entries are 16 bytes from byte 446: status, CHS, type, CHS, first
// sector, sector count. A logical partition's entry counts from its own
// extended table; the link to the next table counts from the extended
// partition's start. A protective MBR (type 0xEE) says the table is a GPT,
// whose header is sector 1.
#include "platform/fat/partition_table.h"

#include <algorithm>
#include <array>
#include <set>
#include <span>

#include "platform/base/little_endian.h"

namespace mirnovet {
namespace {

// Lists a disk's partitions as byte ranges with their MBR type. ReadPartitionTable loads sector 0
// and hands it to ReadMbr, which walks the four slots and either turns to ReadGpt or, after the
// primaries, lets AddLogical append the logical partitions. Damage is not reported as an error: it
// only makes the list shorter or empty.
constexpr std::uint64_t kSector = 512;
// A chain of extended tables longer than this loops or is garbage.
constexpr int kMaxLogical = 128;
// A GPT of more entries than this is none that a disk was given.
constexpr std::uint32_t kMaxGptEntries = 1024;

using SectorBytes = std::array<std::uint8_t, kSector>;

// Dividing the size, not multiplying the sector, keeps a huge sector number from a GPT from
// overflowing; a partial last sector is refused.
bool ReadSector(ByteSource& disk, std::uint64_t sector, SectorBytes& bytes) {
  return sector < disk.Size() / kSector && disk.ReadAt(sector * kSector, bytes);
}

struct Entry {
  std::uint8_t status = 0;
  std::uint8_t type = 0;
  std::uint32_t first = 0;
  std::uint32_t count = 0;
};

Entry EntryAt(const SectorBytes& table, int slot) {
  const std::size_t at = 446 + 16 * static_cast<std::size_t>(slot);
  return {table[at], table[at + 4], Little32(table, at + 8), Little32(table, at + 12)};
}

// A first sector of 0 would point back at the very table the offset counts from.
bool Used(const Entry& entry) {
  return entry.type != 0 && entry.count != 0 && entry.first != 0;
}

bool Extended(std::uint8_t type) {
  return type == 0x05 || type == 0x0F || type == 0x85;
}

bool Signed(const SectorBytes& table) {
  return table[510] == 0x55 && table[511] == 0xAA;
}

Partition At(std::uint64_t first, std::uint64_t count, std::uint8_t type) {
  return {first * kSector, count * kSector, type};
}

// With the extended partition at 1000, a link of 500 leads to table 1500, where a logical start of
// 63 means sector 1563; a further link of 900 leads to 1900, not 2400.
void AddLogical(ByteSource& disk, std::uint64_t extended, std::vector<Partition>& partitions) {
  std::set<std::uint64_t> seen;
  std::uint64_t table = extended;
  for (int i = 0; i < kMaxLogical && seen.insert(table).second; ++i) {
    SectorBytes bytes{};
    // Partitions found before the bad table stay in the list.
    if (!ReadSector(disk, table, bytes) || !Signed(bytes)) return;
    const Entry logical = EntryAt(bytes, 0);
    if (Used(logical) && !Extended(logical.type)) {
      partitions.push_back(At(table + logical.first, logical.count, logical.type));
    }
    const Entry link = EntryAt(bytes, 1);
    if (!Used(link) || !Extended(link.type)) return;
    table = extended + link.first;
  }
}

std::uint64_t Little64(std::span<const std::uint8_t> bytes, std::size_t at) {
  return Little32(bytes, at) | (std::uint64_t{Little32(bytes, at + 4)} << 32);
}

std::vector<Partition> ReadGpt(ByteSource& disk) {
  std::vector<Partition> partitions;
  SectorBytes header{};
  static constexpr std::array<std::uint8_t, 8> kMagic = {'E', 'F', 'I', ' ', 'P', 'A', 'R', 'T'};
  if (!ReadSector(disk, 1, header) || !std::equal(kMagic.begin(), kMagic.end(), header.begin())) {
    return partitions;
  }
  const std::uint64_t entries = Little64(header, 72);
  const std::uint32_t count = Little32(header, 80);
  const std::uint32_t size = Little32(header, 84);
  // Leaves sizes 128, 256 and 512, so no entry straddles two sectors and the fields read below lie
  // inside it.
  if (count > kMaxGptEntries || size < 128 || size > kSector || kSector % size != 0) {
    return partitions;
  }
  const std::uint32_t perSector = static_cast<std::uint32_t>(kSector / size);
  SectorBytes bytes{};
  for (std::uint32_t i = 0; i < count; ++i) {
    // A new sector is loaded only at its first entry: with 128-byte entries, entry 5 is the second
    // one in sector entries + 1.
    if (i % perSector == 0 && !ReadSector(disk, entries + i / perSector, bytes)) break;
    const std::span<const std::uint8_t> entry(bytes.data() + (i % perSector) * size, size);
    // An all-zero type GUID marks an unused slot.
    const bool typed =
        std::any_of(entry.begin(), entry.begin() + 16, [](auto b) { return b != 0; });
    const std::uint64_t first = Little64(entry, 32);
    const std::uint64_t last = Little64(entry, 40);
    if (!typed || first == 0 || last < first) continue;
    // The last sector is inclusive: 2048 to 4095 is 2048 sectors. Type 0 is given, as a GPT has no
    // MBR type byte.
    partitions.push_back(At(first, last - first + 1, 0));
  }
  return partitions;
}

std::vector<Partition> ReadMbr(ByteSource& disk, const SectorBytes& table) {
  std::vector<Partition> partitions;
  std::uint64_t extended = 0;
  for (int slot = 0; slot < 4; ++slot) {
    const Entry entry = EntryAt(table, slot);
    // Only 0x00 and 0x80 pass; anything else drops the slots already collected too.
    if ((entry.status & 0x7F) != 0) return {};  // boot code, not a table
    if (!Used(entry)) continue;
    if (entry.type == 0xEE) return ReadGpt(disk);
    if (Extended(entry.type)) {
      // Only the first extended partition is followed, and after the loop, so that logical
      // partitions come after all primaries.
      if (extended == 0) extended = entry.first;
      continue;
    }
    partitions.push_back(At(entry.first, entry.count, entry.type));
  }
  if (extended != 0) AddLogical(disk, extended, partitions);
  return partitions;
}

}  // namespace

std::vector<Partition> ReadPartitionTable(ByteSource& disk) {
  SectorBytes table{};
  if (!ReadSector(disk, 0, table) || !Signed(table)) return {};
  std::vector<Partition> partitions = ReadMbr(disk, table);
  // One partition that starts inside the disk is enough to keep the whole list, including those
  // that start past its end.
  const bool inside = std::any_of(partitions.begin(), partitions.end(),
                                  [&](const Partition& p) { return p.offset < disk.Size(); });
  if (!inside) partitions.clear();
  return partitions;
}

}  // namespace mirnovet
