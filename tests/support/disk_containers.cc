// Raw sectors are written as a CD writer would: sync, the address in
// minutes, seconds and frames from 00:02:00, the mode, (mode 2: the
// subheader twice), the 2048 bytes, the EDC; the ECC is left zero, as
// nothing here checks it.
#include "support/disk_containers.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

#include "support/run_command.h"

namespace mirnovet::testing {
namespace {

// Turns a tool's failure into an exception, so a builder stops at the step that went wrong instead
// of going on with a half-made image. TZ=UTC keeps the file times stored on the disks independent
// of the host's zone, and MTOOLS_SKIP_CHECK relaxes the checks mtools makes of a volume's
// geometry.
void Run(const std::vector<std::string>& argv) {
  const CommandResult result = RunCommand(argv, {"TZ=UTC", "MTOOLS_SKIP_CHECK=1"});
  if (result.exitStatus != 0) {
    throw std::runtime_error(argv[0] + " failed: " + result.error + result.output);
  }
}

// A path that cannot be opened reads as an empty vector, not as an error.
std::vector<std::uint8_t> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void WriteAll(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  // A failed open also leaves the stream false, so this one check covers both the open and the
  // write.
  if (!out) throw std::runtime_error("cannot write " + path);
}

// Most significant byte first, the order the NRG chunks use: 0x01020304 is appended as 01 02 03
// 04.
void Put32Be(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8)
    out.push_back(static_cast<std::uint8_t>(value >> shift));
}
void Put64Be(std::vector<std::uint8_t>& out, std::uint64_t value) {
  Put32Be(out, static_cast<std::uint32_t>(value >> 32));
  Put32Be(out, static_cast<std::uint32_t>(value));
}

// Packs two decimal digits into one byte, 59 becoming 0x59; holds for values up to 99.
std::uint8_t Bcd(unsigned value) {
  return static_cast<std::uint8_t>((value / 10) << 4 | (value % 10));
}

// A FAT16 volume made by mkfs.fat at sector `start` of `image`, filled by
// mcopy with the files of the host directory `from`.
void FillFat16(const std::string& image, std::uint64_t start, std::uint64_t sectors,
               const std::string& from, const std::string& label) {
  // mkfs.fat takes the offset in 512-byte sectors but the size in 1024-byte blocks, hence the
  // halving: 32768 sectors are passed as 16384.
  Run({"mkfs.fat", "-F", "16", "-n", label, "--offset", std::to_string(start), image,
       std::to_string(sectors / 2)});
  // mtools wants the volume's place in bytes after "@@": sector 2048 becomes 1048576.
  const std::string volume = image + "@@" + std::to_string(start * 512);
  std::vector<std::string> copy = {"mcopy", "-s", "-m", "-i", volume};
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(from)) {
    names.push_back(entry.path().string());
  }
  // mcopy needs at least one source, so an empty directory leaves the volume formatted and
  // labelled only.
  if (names.empty()) return;
  // directory_iterator promises no order; sorting puts the files into the root directory in the
  // same order on every run.
  std::sort(names.begin(), names.end());
  copy.insert(copy.end(), names.begin(), names.end());
  copy.push_back("::/");
  Run(copy);
}

}  // namespace

// The paths reach the shell as $0 and $1 rather than inside the script text, so spaces and quotes
// in them need no escaping.
void MakeGzip(const std::string& from, const std::string& to) {
  Run({"sh", "-c", "gzip -9 -c \"$0\" > \"$1\"", from, to});
}

void MakeZip(const std::string& to, const std::vector<std::string>& members) {
  // zip adds to an archive that already exists, so an old file would keep its earlier members.
  std::filesystem::remove(to);
  std::vector<std::string> argv = {"zip", "-q", "-j", "-9", to};
  argv.insert(argv.end(), members.begin(), members.end());
  Run(argv);
}

void MakeZip64(const std::string& to, const std::vector<std::string>& members) {
  std::filesystem::remove(to);
  // -fz forces ZIP64 fields even where the sizes would fit the ordinary ones, so small members are
  // enough to exercise them.
  std::vector<std::string> argv = {"zip", "-q", "-j", "-9", "-fz", to};
  argv.insert(argv.end(), members.begin(), members.end());
  Run(argv);
}

void ConvertFloppy(const std::string& from, const std::string& to, const std::string& type) {
  const auto size = std::filesystem::file_size(from);
  // A raw image carries no geometry, so its size picks it: 368640 is 360K, 737280 is 720K, and
  // every other size is taken as 1440K.
  const std::string format = size == 368640 ? "ibm360" : size == 737280 ? "pcw720" : "pcw1440";
  Run({"dsktrans", "-itype", "raw", "-otype", type, "-format", format, from, to});
}

void MakeDynamicVhd(const std::string& from, const std::string& to) {
  Run({"qemu-img", "convert", "-q", "-f", "raw", "-O", "vpc", "-o", "subformat=dynamic", from, to});
}

// Bitwise CRC, low bit first, starting from zero and without a final inversion, so leading zero
// bytes leave it at zero. The single byte 0x80 is shifted down to 1 in seven steps, and the eighth
// turns it into 0xD8018001. Callers store the result low byte first.
std::uint32_t CdEdc(const std::uint8_t* bytes, std::size_t count) {
  std::uint32_t edc = 0;
  for (std::size_t i = 0; i < count; ++i) {
    edc ^= bytes[i];
    for (int bit = 0; bit < 8; ++bit) edc = (edc >> 1) ^ ((edc & 1) ? 0xD8018001u : 0u);
  }
  return edc;
}

namespace {

// The 2048-byte sectors `data` as raw ones whose headers address them from
// `firstLba` on.
std::vector<std::uint8_t> RawSectors(const std::vector<std::uint8_t>& data, std::size_t firstLba,
                                     bool mode2, unsigned sectorSize) {
  // The loop below counts whole sectors only, so a partial one at the end would be dropped without
  // notice.
  if (data.size() % 2048 != 0) throw std::runtime_error("an ISO of whole sectors expected");
  std::vector<std::uint8_t> out;
  out.reserve(data.size() / 2048 * sectorSize);
  for (std::size_t lba = 0; lba < data.size() / 2048; ++lba) {
    std::vector<std::uint8_t> sector(2352, 0);
    sector[0] = 0x00;
    for (int i = 1; i <= 10; ++i) sector[static_cast<std::size_t>(i)] = 0xFF;
    // Sector 0 is addressed as 00:02:00, which is 150 frames at 75 a second. For sector 11700 this
    // gives 11850 frames, or 02:38:00.
    const std::size_t frames = firstLba + lba + 150;
    sector[12] = Bcd(static_cast<unsigned>(frames / 75 / 60));
    sector[13] = Bcd(static_cast<unsigned>(frames / 75 % 60));
    sector[14] = Bcd(static_cast<unsigned>(frames % 75));
    sector[15] = mode2 ? 2 : 1;
    const std::uint8_t* from = data.data() + lba * 2048;
    if (mode2) {
      const std::uint8_t subheader[4] = {0, 0, 0x08, 0};  // data, form 1
      std::copy(subheader, subheader + 4, sector.begin() + 16);
      std::copy(subheader, subheader + 4, sector.begin() + 20);
      std::copy(from, from + 2048, sector.begin() + 24);
      // In mode 2 the EDC starts at the subheader and leaves out the sync and header: 2056 bytes
      // from 16, so it is stored at 2072. It must be computed after the subheader and data are in
      // place.
      const std::uint32_t edc = CdEdc(sector.data() + 16, 8 + 2048);
      for (int i = 0; i < 4; ++i)
        sector[2072 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(edc >> (8 * i));
    } else {
      std::copy(from, from + 2048, sector.begin() + 16);
      // In mode 1 the EDC covers everything before it, sync and address included, so the header
      // must be filled in first.
      const std::uint32_t edc = CdEdc(sector.data(), 16 + 2048);
      for (int i = 0; i < 4; ++i)
        sector[2064 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(edc >> (8 * i));
    }
    out.insert(out.end(), sector.begin(), sector.end());
    // 2448 is a raw sector followed by 96 bytes of subchannel, here zero; any other size gets
    // plain 2352-byte sectors.
    if (sectorSize == 2448) out.insert(out.end(), 96, 0);
  }
  return out;
}

// "MM:SS:FF" of a count of sectors.
std::string Msf(std::size_t sectors) {
  // Room for any size_t's digits, so that the compiler sees no truncation.
  char text[3 * 21];
  // Unlike the addresses in sector headers, these times get no 150 frames added, as a cue sheet
  // counts from the start of its file: 450 sectors give 00:06:00.
  std::snprintf(text, sizeof text, "%02zu:%02zu:%02zu", sectors / 75 / 60, sectors / 75 % 60,
                sectors % 75);
  return text;
}

}  // namespace

void MakeRawCd(const std::string& iso, const std::string& bin, bool mode2, unsigned sectorSize,
               const std::string& cue) {
  WriteAll(bin, RawSectors(ReadAll(iso), 0, mode2, sectorSize));
  // An empty cue name asks for the BIN alone. The sheet names the BIN without its directory, so
  // both belong in the same one.
  if (!cue.empty()) {
    std::ofstream sheet(cue, std::ios::trunc);
    sheet << "FILE \"" << std::filesystem::path(bin).filename().string() << "\" BINARY\r\n"
          << "  TRACK 01 " << (mode2 ? "MODE2/2352" : "MODE1/2352") << "\r\n"
          << "    INDEX 01 00:00:00\r\n";
  }
}

void MakeCdExtra(const std::string& fromDir, const std::string& label, const std::string& cue,
                 CdExtraFiles files) {
  constexpr std::size_t kAudio = 300;
  constexpr std::size_t kPregap = 150;
  // A writer leaves the first session's lead-out and the second's lead-in
  // between the two: 11,400 sectors.
  constexpr std::size_t kDataLba = kAudio + 11400;
  const std::string iso = cue + ".iso";
  // -C gives the start of the last session and of this one, so the file system's own block
  // addresses count from sector 11700 of the disc and not from the start of the ISO.
  Run({"genisoimage", "-quiet", "-V", label, "-C", "0," + std::to_string(kDataLba), "-o", iso,
       fromDir});
  std::vector<std::uint8_t> audio(kAudio * 2352);
  // A repeating pattern (5, 18, 31, ...) that sets the audio apart from the zero-filled pregap.
  for (std::size_t i = 0; i < audio.size(); ++i) audio[i] = static_cast<std::uint8_t>(i * 13 + 5);
  const std::vector<std::uint8_t> pregap(kPregap * 2352, 0);
  std::vector<std::uint8_t> data = pregap;
  // The headers start at the same address that genisoimage was given, so they agree with the
  // addresses inside the file system.
  const std::vector<std::uint8_t> track = RawSectors(ReadAll(iso), kDataLba, false, 2352);
  data.insert(data.end(), track.begin(), track.end());
  std::filesystem::remove(iso);
  const std::filesystem::path dir = std::filesystem::path(cue).parent_path();
  const std::string stem = std::filesystem::path(cue).stem().string();
  std::ofstream sheet(cue, std::ios::trunc);
  if (files == CdExtraFiles::kOneBin) {
    // The sectors between the sessions are not stored, so places in the file and on the disc
    // differ: the data track starts at file sector 450 (00:06:00) while its first header addresses
    // sector 11700.
    std::vector<std::uint8_t> all = audio;
    all.insert(all.end(), data.begin(), data.end());
    WriteAll((dir / (stem + ".bin")).string(), all);
    sheet << "FILE \"" << stem << ".bin\" BINARY\r\n"
          << "  REM SESSION 01\r\n  TRACK 01 AUDIO\r\n    INDEX 01 00:00:00\r\n"
          << "  REM SESSION 02\r\n  TRACK 02 MODE1/2352\r\n    INDEX 00 " << Msf(kAudio)
          << "\r\n    INDEX 01 " << Msf(kAudio + kPregap) << "\r\n";
    return;
  }
  WriteAll((dir / (stem + " (Track 1).bin")).string(), audio);
  WriteAll((dir / (stem + " (Track 2).bin")).string(), data);
  // With a file for each track the times start again at zero, so the second track's INDEX 01 is
  // just its pregap, 00:02:00.
  sheet << "REM SESSION 01\r\nFILE \"" << stem << " (Track 1).bin\" BINARY\r\n"
        << "  TRACK 01 AUDIO\r\n    INDEX 01 00:00:00\r\n"
        << "REM SESSION 02\r\nFILE \"" << stem << " (Track 2).bin\" BINARY\r\n"
        << "  TRACK 02 MODE1/2352\r\n    INDEX 00 00:00:00\r\n    INDEX 01 " << Msf(kPregap)
        << "\r\n";
}

// The ISO's bytes come first, unchanged, then the chunks, and last a 12-byte trailer that points
// back to the first chunk; a reader starts from that trailer.
void MakeNrg(const std::string& iso, const std::string& nrg) {
  std::vector<std::uint8_t> out = ReadAll(iso);
  const std::uint64_t end = out.size();
  const std::uint64_t chunkAt = out.size();
  std::vector<std::uint8_t> dao;
  Put32Be(dao, 0);                 // the chunk's size again
  dao.insert(dao.end(), 13, '0');  // catalogue number
  dao.push_back(0);
  dao.push_back(0);                // disc type: data
  dao.push_back(1);                // sessions
  dao.push_back(1);                // first track
  dao.push_back(1);                // last track
  dao.insert(dao.end(), 12, ' ');  // ISRC
  dao.push_back(0x08);
  dao.push_back(0x00);  // sector size 2048
  dao.push_back(0x00);  // mode 1
  dao.insert(dao.end(), 3, 0);
  Put64Be(dao, 0);    // index 0
  Put64Be(dao, 0);    // index 1
  Put64Be(dao, end);  // end
  out.insert(out.end(), {'D', 'A', 'O', 'X'});
  // The size counts the chunk's body only, without its name and this field: 64 bytes here.
  Put32Be(out, static_cast<std::uint32_t>(dao.size()));
  out.insert(out.end(), dao.begin(), dao.end());
  out.insert(out.end(), {'E', 'N', 'D', '!'});
  Put32Be(out, 0);
  out.insert(out.end(), {'N', 'E', 'R', '5'});
  Put64Be(out, chunkAt);
  WriteAll(nrg, out);
}

// Returns each volume's byte offset, primaries first and then logical ones, which is also the
// order `labels` must follow; too few labels throw std::out_of_range. Two primaries and one
// logical start at sectors 2048, 69632 and 36864, so the offsets do not ascend. The DOS table has
// four entries, so the primaries and the extended partition together may not exceed that.
std::vector<std::uint64_t> MakePartitionedDisk(const std::string& image,
                                               const std::vector<std::string>& primaryFrom,
                                               const std::vector<std::string>& logicalFrom,
                                               const std::vector<std::string>& labels) {
  constexpr std::uint64_t kSectors = 32768;  // 16 MiB, FAT16
  // The extended partition lies between the first primary one and the
  // others, so that DOS's order is not the order on the disk.
  std::ostringstream script;
  script << "label: dos\n";
  std::vector<std::uint64_t> primaryStarts;
  std::vector<std::uint64_t> logicalStarts;
  std::uint64_t next = 2048;
  const auto primary = [&] {
    script << "start=" << next << ", size=" << kSectors << ", type=6\n";
    primaryStarts.push_back(next);
    next += kSectors;
  };
  if (!primaryFrom.empty()) primary();
  // Logical lines are held back until the later primaries are written, so the script lists every
  // entry of the main table first.
  std::ostringstream logical;
  if (!logicalFrom.empty()) {
    const std::uint64_t extended = next;
    for (std::size_t i = 0; i < logicalFrom.size(); ++i) {
      // Each logical partition's table takes the track before it.
      next += 2048;
      logical << "start=" << next << ", size=" << kSectors << ", type=6\n";
      logicalStarts.push_back(next);
      next += kSectors;
    }
    // Written after the loop because only then is the size known: one logical partition gives 2048
    // + 32768 = 34816 sectors.
    script << "start=" << extended << ", size=" << next - extended << ", type=5\n";
  }
  for (std::size_t i = 1; i < primaryFrom.size(); ++i) primary();
  script << logical.str();
  std::vector<std::uint64_t> starts = primaryStarts;
  starts.insert(starts.end(), logicalStarts.begin(), logicalStarts.end());
  std::filesystem::remove(image);
  std::ofstream(image, std::ios::binary).close();
  // Extending the empty file makes it read as zeros throughout, with 2048 spare sectors after the
  // last partition.
  std::filesystem::resize_file(image, (next + 2048) * 512);
  const std::string sfdisk = image + ".sfdisk";
  std::ofstream(sfdisk) << script.str();
  Run({"sh", "-c", "sfdisk --quiet \"$0\" < \"$1\"", image, sfdisk});
  std::filesystem::remove(sfdisk);
  // Joined in the same order as `starts`, so that one index picks a volume's place, files and
  // label.
  std::vector<std::string> from = primaryFrom;
  from.insert(from.end(), logicalFrom.begin(), logicalFrom.end());
  std::vector<std::uint64_t> offsets;
  for (std::size_t i = 0; i < starts.size(); ++i) {
    FillFat16(image, starts[i], kSectors, from[i], labels.at(i));
    offsets.push_back(starts[i] * 512);
  }
  return offsets;
}

std::vector<std::uint64_t> MakeGptDisk(const std::string& image,
                                       const std::vector<std::string>& from,
                                       const std::vector<std::string>& labels) {
  constexpr std::uint64_t kSectors = 32768;  // 16 MiB, FAT16
  std::ostringstream script;
  script << "label: gpt\n";
  std::vector<std::uint64_t> starts;
  for (std::size_t i = 0; i < from.size(); ++i) {
    // Partitions follow each other without gaps, at 2048, 34816 and so on, so here the order of
    // `from` is also the order on the disk.
    starts.push_back(2048 + i * kSectors);
    // The type of Microsoft's basic data partitions.
    script << "start=" << starts.back() << ", size=" << kSectors
           << ", type=EBD0A0A2-B9E5-4433-87C0-68B6B72699C7\n";
  }
  std::filesystem::remove(image);
  std::ofstream(image, std::ios::binary).close();
  // The spare sectors at the end leave room for the backup table that GPT keeps in the disk's last
  // sectors.
  std::filesystem::resize_file(image, (2048 + from.size() * kSectors + 2048) * 512);
  const std::string sfdisk = image + ".sfdisk";
  std::ofstream(sfdisk) << script.str();
  Run({"sh", "-c", "sfdisk --quiet \"$0\" < \"$1\"", image, sfdisk});
  std::filesystem::remove(sfdisk);
  std::vector<std::uint64_t> offsets;
  for (std::size_t i = 0; i < from.size(); ++i) {
    FillFat16(image, starts[i], kSectors, from[i], labels.at(i));
    offsets.push_back(starts[i] * 512);
  }
  return offsets;
}

}  // namespace mirnovet::testing
