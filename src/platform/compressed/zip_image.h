// A ZIP file (.zip, .imz) holding a disk image: its central directory, and
// one member unpacked through zlib as far as it is read.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/byte_source.h"
#include "platform/images/unwrapped.h"
#include "platform/other_archives/zip_directory.h"

namespace mirnovet {

// The members of the central directory, in its order, ZIP64's sizes and
// offsets read; nullopt when the bytes do not start as a ZIP file, and an
// empty list with `problem` set when the directory is missing or damaged.
std::optional<std::vector<ZipCentralEntry>> ReadZipDirectory(ByteSource& zip, std::string& problem);

// The files of a ZIP that may be disk images (no directory entry, none
// empty), the file kept inside; refused when its directory is missing or
// damaged. Not its kind unless the bytes start as a ZIP file does.
Unwrapped ProbeZip(ImageFile& file);

// The member's bytes: a stored one copied and checked against its CRC, a
// deflated one inflated only as far as it is read (its CRC checked once
// its last byte is). Failed (with the reason) when encrypted, packed by a
// method other than storing or deflating, or damaged within its first
// bytes.
Unwrapped UnpackZipMember(const std::shared_ptr<ByteSource>& zip, const ZipCentralEntry& member);

}  // namespace mirnovet
