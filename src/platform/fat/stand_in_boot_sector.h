// Old floppies whose boot sector DOS read without the checks of today: a
// BPB without the 55 AA signature (early formatters left it out), and DOS
// 1.x disks with no BPB at all, whose geometry DOS took from the media byte
// at the start of the FAT. For these the volume is read through a boot
// sector that says what DOS took it to say.
#pragma once

#include <memory>

#include "platform/base/byte_source.h"

namespace mirnovet {

// `source` behind a stand-in boot sector (the source moved inside), or
// nullptr (and `source` left alone) when its own boot sector serves, or
// when it is no such floppy.
std::unique_ptr<ByteSource> WithStandInBootSector(std::unique_ptr<ByteSource>& source);

}  // namespace mirnovet
