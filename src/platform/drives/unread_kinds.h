// Disks and images of kinds that are known but not read here, told by
// their signatures, so that a refusal says what the file is rather than
// only what it is not.
#pragma once

#include <optional>
#include <string_view>

#include "platform/base/byte_source.h"

namespace mirnovet {

// The refusal for a file of such a kind ("not a disk image: a QCOW2 disk
// image, ..."); nullopt for a file of none. For a file that is no disk of
// a kind read here: a FAT volume with a PC's boot sector is never one.
std::optional<std::string_view> UnreadKind(ByteSource& source);

}  // namespace mirnovet
