// Telling from a member's first decoded bytes whether it may be an archive
// or a disk image worth holding in memory whole: most members are neither,
// and are then let go after their first bytes.
#pragma once

#include <cstdint>
#include <span>

#include "platform/archives/archive_formats.h"

namespace mirnovet {

// How many first bytes the look takes: past an ISO 9660 volume descriptor,
// also in raw 2352-byte sectors.
inline constexpr std::size_t kNestedSniffBytes = 40 * 1024;

// Whether `prefix`, the first bytes of a member of `size` bytes (all of it
// when it is shorter than kNestedSniffBytes), is taken by the bid of one of
// `formats`, or begins as a disk image might (a boot sector or FAT, an ISO
// descriptor, a raw CD sector, an ImageDisk, Teledisk or VHD header, a
// gzip or ZIP file that may hold one). More
// may pass than open; nothing that opens fails it.
bool MayHoldNested(std::span<const std::uint8_t> prefix, std::uint64_t size,
                   ArchiveFormats formats);

}  // namespace mirnovet
