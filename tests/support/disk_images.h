// Disk images made by the real tools for tests: FAT volumes by mkfs.fat and
// mtools, partitioned hard disks by sfdisk, CD-ROM images by genisoimage;
// and what mtools and isoinfo say is on them. Every tool runs with TZ=UTC,
// so the stamps stored are the files' UTC times.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace mirnovet::testing {

struct FatImageOptions {
  int fatBits = 12;                   // 12, 16 or 32
  unsigned sizeKiB = 1440;            // the volume's size
  std::string label;                  // empty: no label
  std::uint64_t partitionSector = 0;  // not 0: a hard disk, the volume a partition starting here
};

// Makes `image` holding a FAT volume filled with the files and directories
// of the host directory `fromDir` (copied by mcopy, in byte order of their
// names, times kept). Throws std::runtime_error when a tool fails.
void MakeFatImage(const std::string& image, const std::string& fromDir,
                  const FatImageOptions& options);

struct IsoImageOptions {
  std::string label;
  bool longNames = false;         // add Joliet and Rock Ridge names
  bool longPrimaryNames = false;  // primary names of up to 31 characters, not 8.3
};

// Makes the ISO 9660 image `image` from the host directory `fromDir`.
void MakeIsoImage(const std::string& image, const std::string& fromDir,
                  const IsoImageOptions& options);

// Sets a host file's modification time to `utcTime` ("YYYY-MM-DD HH:MM:SS").
void SetUtcTime(const std::string& path, std::string_view utcTime);

// The image's volume in mtools's notation: "image" or "image@@offset".
std::string MtoolsVolume(const std::string& image, const FatImageOptions& options);

// One line of mdir.
struct MdirEntry {
  std::string name;  // "BASE.EXT" upper case, as the short entry holds it
  bool isDirectory = false;
  std::uint64_t size = 0;
  std::string date;  // YYYY-MM-DD
  std::string time;  // HH:MM (mdir shows no seconds)
};

struct MdirListing {
  std::vector<MdirEntry> entries;
  std::uint64_t bytesFree = 0;
  std::string label;  // empty when mdir names none
};

// What `mdir` shows of `dosDir` ("::/" or "::/SUB") on `volume`.
MdirListing ListWithMdir(const std::string& volume, const std::string& dosDir);

// One file or directory of `isoinfo -l`, primary names.
struct IsoinfoEntry {
  std::string name;  // as recorded, ";1" and all
  bool isDirectory = false;
  std::uint64_t size = 0;
};

// What `isoinfo -l` shows of the directory `isoDir` ("/" or "/SUB").
std::vector<IsoinfoEntry> ListWithIsoinfo(const std::string& image, const std::string& isoDir);

// Overwrites bytes of a file at `offset`.
void PatchFile(const std::string& path, std::uint64_t offset,
               const std::vector<std::uint8_t>& bytes);

}  // namespace mirnovet::testing
