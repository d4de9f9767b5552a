// The forms a disk image comes in, made for tests from a plain image: by the
// real tools where Debian has them (gzip, zip, dsktrans for ImageDisk and
// Teledisk, qemu-img for dynamic VHD, sfdisk and mkfs.fat for partitions,
// genisoimage for a second session), and by hand where none writes the form
// (raw CD sectors with real sync, headers and EDC, checked by bchunk; a Nero
// image).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mirnovet::testing {

// `to` holding `from` compressed by gzip.
void MakeGzip(const std::string& from, const std::string& to);

// The ZIP file `to` holding `members` (host paths, stored under their file
// names) in that order, deflated.
void MakeZip(const std::string& to, const std::vector<std::string>& members);

// The same written with ZIP64's records (`zip -fz`): 64-bit sizes and
// offsets in each entry's extra field, a ZIP64 end record and its locator.
void MakeZip64(const std::string& to, const std::vector<std::string>& members);

// A floppy image (a whole number of 9- or 18-sector tracks, two sides)
// converted by libdsk's dsktrans: "imd" or "tele".
void ConvertFloppy(const std::string& from, const std::string& to, const std::string& type);

// A dynamic VHD of the plain image, by qemu-img.
void MakeDynamicVhd(const std::string& from, const std::string& to);

// The ISO image `iso` as raw CD sectors of `sectorSize` (2352, or 2448 with
// a subchannel of zeros after each): mode 1, or mode 2 form 1 when
// `mode2`. With `cue`, a CUE sheet naming the BIN by its file name.
void MakeRawCd(const std::string& iso, const std::string& bin, bool mode2, unsigned sectorSize,
               const std::string& cue = "");

enum class CdExtraFiles : std::uint8_t { kOneBin, kBinPerTrack };

// A CD-Extra dumped raw, with the CUE sheet `cue` naming its files beside
// it: an audio track in session 1, then in session 2 (11,400 sectors
// later, as a writer leaves them) a mode 1 data track holding `fromDir` as
// an ISO 9660 volume that genisoimage -C mastered for that address, after
// a 2-second pregap. One BIN of both tracks, or a BIN for each.
void MakeCdExtra(const std::string& fromDir, const std::string& label, const std::string& cue,
                 CdExtraFiles files);

// The EDC of a raw sector's bytes (CRC-32, polynomial 0xD8018001 reflected).
std::uint32_t CdEdc(const std::uint8_t* bytes, std::size_t count);

// A Nero image of the ISO as one mode 1 track of 2048-byte sectors, with a
// DAOX chunk and the NER5 footer.
void MakeNrg(const std::string& iso, const std::string& nrg);

// A hard disk of several FAT16 partitions of 16 MiB, each filled from a host
// directory and labelled: primary ones, and logical ones in an extended
// partition that lies after the first primary one, before the others. The
// volumes' offsets, in DOS's order (primary, then logical), come back.
std::vector<std::uint64_t> MakePartitionedDisk(const std::string& image,
                                               const std::vector<std::string>& primaryFrom,
                                               const std::vector<std::string>& logicalFrom,
                                               const std::vector<std::string>& labels);

// A GPT hard disk (made by sfdisk) of FAT16 partitions of 16 MiB, each
// filled from a host directory and labelled; their offsets come back.
std::vector<std::uint64_t> MakeGptDisk(const std::string& image,
                                       const std::vector<std::string>& from,
                                       const std::vector<std::string>& labels);

}  // namespace mirnovet::testing
