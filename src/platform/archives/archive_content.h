// Tells an archive's format by its first bytes, whatever its name says.
#pragma once

#include <optional>

#include "platform/archives/archive_formats.h"
#include "platform/base/byte_source.h"

namespace mirnovet {

// The format of the first row of the table whose bid, tried in the rows'
// bid order, takes the file; nothing when none does (an empty file
// included).
std::optional<ArchiveFormat> IdentifyArchive(ByteSource& source);

}  // namespace mirnovet
