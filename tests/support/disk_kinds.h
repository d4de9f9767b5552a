// Every kind of disk the program reads, each made for tests from a host
// directory by the real tools: the table that the tests over all of them
// share.
#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace mirnovet::testing {

struct DiskKind {
  const char* name;  // a word, also the made image's extension in tests
  // Makes `image` holding the files of the host directory `from` under the
  // volume label `label` (at most 11 characters). Other files it needs are
  // made beside `image`. Throws std::runtime_error when a tool fails.
  std::function<void(const std::string& image, const std::string& from, const std::string& label)>
      make;
};

// A DOS 1.x floppy of 160 or 320 KiB holding the files of `from`: made by
// mkfs.fat with DOS 1.x's geometry for its media byte, then the BPB and the
// signature wiped, as DOS 1.x formatted its disks.
void MakeDos1Floppy(const std::string& image, const std::string& from, const std::string& label,
                    unsigned kib);

// FAT floppies and hard disks, ISO 9660 CDs, and each container form they
// come in: compressed, zipped (also with ZIP64 records), ImageDisk, Teledisk, DOS 1.x, dynamic VHD,
// raw CD sectors, Nero, a second session.
const std::vector<DiskKind>& DiskKinds();

inline void PrintTo(const DiskKind& kind, std::ostream* out) {
  *out << kind.name;
}

}  // namespace mirnovet::testing
