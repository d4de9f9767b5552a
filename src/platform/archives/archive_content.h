// Tells an archive's format by its first bytes, whatever its name says.
#pragma once

#include <cstdint>

#include "platform/base/byte_source.h"

namespace mirnovet {

enum class ArchiveContent : std::uint8_t { kEmpty, kArc, kZip, kLzh, kArj, kZoo, kUnknown };

// LZH is looked for before ARC: a level-0 LZH header of 26 bytes begins
// with 0x1A, ARC's header mark, and then holds "-l" where an ARC header
// holds its name, which DOS kept in upper case.
ArchiveContent IdentifyArchive(ByteSource& source);

}  // namespace mirnovet
