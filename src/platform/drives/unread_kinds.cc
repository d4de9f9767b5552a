// Signatures looked for (offsets in bytes):
//   VMDK sparse extent "KDMV" at 0; QCOW "QFI\xFB" at 0; VirtualBox VDI
//   7F 10 DA BE at 64; VHDX "vhdxfile" at 0; Apple partition map "ER" at 0
//   (driver descriptor) and "PM" at 512 (first map entry); HFS "BD", HFS+
//   "H+" or "HX" at 1024 (the volume header); Amiga "DOS" and a flag byte
//   0-7 at 0 in a file of 880 KiB or 1760 KiB; Atari ST: a FAT12 BPB at 11
//   with neither a PC's jump (EB or E9) at 0 nor the 55 AA signature.
#include "platform/drives/unread_kinds.h"

#include <array>
#include <cstring>

#include "platform/fat/fat_layout.h"

namespace mirnovet {
namespace {

constexpr std::size_t kLookedAt = 1028;  // up to and past the HFS signature

using Head = std::array<std::uint8_t, kLookedAt>;

bool At(const Head& head, std::size_t at, std::string_view bytes) {
  return std::memcmp(head.data() + at, bytes.data(), bytes.size()) == 0;
}

bool Amiga(const Head& head, std::uint64_t size) {
  return At(head, 0, "DOS") && head[3] <= 7 && (size == 901120 || size == 1802240);
}

bool AtariSt(const Head& head, std::uint64_t) {
  if (head[0] == 0xEB || head[0] == 0xE9 || (head[510] == 0x55 && head[511] == 0xAA)) return false;
  std::array<std::uint8_t, 512> sector{};
  std::memcpy(sector.data(), head.data(), sector.size());
  sector[510] = 0x55;
  sector[511] = 0xAA;
  const std::optional<FatGeometry> geometry = ParseFatBootSector(sector);
  return geometry && geometry->width == FatWidth::k12;
}

struct UnreadKindRow {
  bool (*matches)(const Head& head, std::uint64_t size);
  std::string_view refusal;
};

constexpr UnreadKindRow kUnread[] = {
    {[](const Head& h, std::uint64_t) { return At(h, 0, "KDMV"); },
     "not a disk image: a VMDK disk image, which is not read here "
     "(qemu-img convert -O raw makes a plain image of it)"},
    {[](const Head& h, std::uint64_t) { return At(h, 0, "QFI\xFB"); },
     "not a disk image: a QCOW2 disk image, which is not read here "
     "(qemu-img convert -O raw makes a plain image of it)"},
    {[](const Head& h, std::uint64_t) { return At(h, 64, "\x7F\x10\xDA\xBE"); },
     "not a disk image: a VDI disk image, which is not read here "
     "(qemu-img convert -O raw makes a plain image of it)"},
    {[](const Head& h, std::uint64_t) { return At(h, 0, "vhdxfile"); },
     "not a disk image: a VHDX disk image, which is not read here "
     "(qemu-img convert -O raw makes a plain image of it)"},
    {[](const Head& h, std::uint64_t) { return At(h, 0, "ER") && At(h, 512, "PM"); },
     "not a disk image: a disk with an Apple partition map, which is not read here"},
    {[](const Head& h, std::uint64_t) {
       return At(h, 1024, "BD") || At(h, 1024, "H+") || At(h, 1024, "HX");
     },
     "not a disk image: an HFS volume (a Macintosh disk), which is not read here"},
    {Amiga, "not a disk image: an Amiga floppy (ADF), which is not read here"},
    {AtariSt, "not a disk image: an Atari ST floppy, which is not read here"},
};

}  // namespace

std::optional<std::string_view> UnreadKind(ByteSource& source) {
  Head head{};
  if (source.Size() < head.size() || !source.ReadAt(0, head)) return std::nullopt;
  for (const UnreadKindRow& row : kUnread) {
    if (row.matches(head, source.Size())) return row.refusal;
  }
  return std::nullopt;
}

}  // namespace mirnovet
