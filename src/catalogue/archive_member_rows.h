// The members of one archive on a mapped drive as the collection records
// them: the format's own header walk run again after the listing (headers
// only), its i-th member being the i-th catalogue line of the archive.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "collection/archive_ledger.h"
#include "collection/collection_records.h"
#include "platform/archives/archive_formats.h"
#include "platform/drives/drives.h"

namespace mirnovet {

struct ArchiveMemberRows {
  std::string format;  // the format's name ("ARC"); "" when it was not read
  std::string hostPath;
  std::uint64_t size = 0;
  DosStamp stamp{};  // the file's on the disk
  Damage damage = Damage::kIntact;
  std::vector<MemberRecord> members;
};

// Reads the archive at `archivePath` ("A:\TOOLS.ARC") as a listing with
// `formats` reads it. An archive that cannot be opened gives no members.
ArchiveMemberRows ReadArchiveMemberRows(const Drives& drives, std::string_view archivePath,
                                        ArchiveFormats formats);

// The collection's rows of the archive at `archivePath` whose catalogue
// lines (without CR LF) are `lines`, `names` the listing's names of its
// members: its members read again and paired with the lines in order (a
// line the reader gave no member for keeps a member of its name alone),
// in the directory its DOS path names.
ArchiveRows ArchiveRowsFor(const Drives& drives, std::string_view archivePath,
                           ArchiveFormats formats, std::vector<std::string> lines,
                           const std::vector<std::string>& names, Damage damage);

// The disk's label as the collection keeps it, from the label field of
// dir's listing: "" where dir said the disk has none (" no label", which
// no DOS label can be: those are upper case).
std::string CollectionLabel(std::string_view listed);

}  // namespace mirnovet
