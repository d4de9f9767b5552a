// The four-byte marks that begin each of a ZIP file's records, read as
// little-endian words.
#pragma once

#include <cstdint>

namespace mirnovet {

inline constexpr std::uint32_t kZipLocalSignature = 0x04034B50;
inline constexpr std::uint32_t kZipCentralSignature = 0x02014B50;
inline constexpr std::uint32_t kZipEndSignature = 0x06054B50;
inline constexpr std::uint32_t kZip64EndSignature = 0x06064B50;
inline constexpr std::uint32_t kZip64LocatorSignature = 0x07064B50;
// A data descriptor's, and the first word of a spanned archive.
inline constexpr std::uint32_t kZipDescriptorSignature = 0x08074B50;

}  // namespace mirnovet
