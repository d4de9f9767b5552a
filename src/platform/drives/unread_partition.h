// Why a partition of a hard disk gives no volume that DOS read: the words
// a run shows for that one of the disk's volumes.
#pragma once

#include <string>

#include "platform/base/byte_source.h"
#include "platform/fat/partition_table.h"

namespace mirnovet {

// The reason for `partition` of `disk`, which could not be opened as FAT:
// another file system by its boot sector's name (exFAT, NTFS), a FAT
// volume whose boot sector the reader refused (more FATs than it takes), a
// boot sector that is no file system's, or a partition past the disk's end.
std::string UnreadPartition(ByteSource& disk, const Partition& partition);

}  // namespace mirnovet
