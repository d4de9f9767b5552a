// The container readers on small cases made here, where a whole image says
// too little: a large unpacked image kept in an unlinked file, damaged and
// unreadable parts, the encodings of Teledisk sectors, CUE sheets.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/cd_dumps/cue_sheet.h"
#include "platform/cd_dumps/raw_cd.h"
#include "platform/compressed/gzip_image.h"
#include "platform/compressed/unpacked_bytes.h"
#include "platform/compressed/zip_image.h"
#include "platform/sector_files/imd_image.h"
#include "platform/sector_files/td0_image.h"
#include "platform/sector_files/vhd_image.h"
#include "support/disk_containers.h"
#include "support/run_command.h"
#include "support/temp_tree.h"

namespace mirnovet {
namespace {

using testing::TempTree;

// A file's bytes, held in memory (the image file's own source lives in a
// room above this one).
std::unique_ptr<ByteSource> FileSource(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::make_unique<OwnedByteSource>(
      std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {}));
}

std::vector<std::uint8_t> ReadWhole(ByteSource& source) {
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(source.Size()));
  EXPECT_TRUE(source.ReadAt(0, bytes));
  return bytes;
}

// An image too large for memory is unpacked into a temporary file that has
// no name: nothing appears in the temporary directory, or beside the
// original, and the bytes are the image's.
TEST(UnpackedBytesTest, ALargeImageGoesToATemporaryFileWithNoName) {
  const TempTree tree;
  tree.MakeDirectory("tmp");
  tree.MakeDirectory("disk");
  std::string image(static_cast<std::size_t>(kUnpackInMemoryLimit + 12345), '\0');
  for (std::size_t i = 0; i < image.size(); i += 4096) image[i] = static_cast<char>(i / 4096);
  tree.WriteFile("plain.img", image);
  testing::MakeGzip(tree.At("plain.img"), tree.At("disk/big.img.gz"));
  const char* saved = std::getenv("TMPDIR");
  const std::string savedValue = saved != nullptr ? saved : "";
  setenv("TMPDIR", tree.At("tmp").c_str(), 1);
  const std::unique_ptr<ByteSource> fileHeld = FileSource(tree.At("disk/big.img.gz"));
  ByteSource& file = *fileHeld;
  Unwrapped unpacked = UnpackGzip(file);
  if (saved != nullptr) {
    setenv("TMPDIR", savedValue.c_str(), 1);
  } else {
    unsetenv("TMPDIR");
  }
  ASSERT_NE(unpacked.disk, nullptr) << unpacked.error;
  EXPECT_TRUE(std::filesystem::is_empty(tree.At("tmp")));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(tree.At("disk")), {}), 1);
  const std::vector<std::uint8_t> bytes = ReadWhole(*unpacked.disk);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), image);
}

TEST(GzipTest, ConcatenatedMembersUnpackAsGunzipGivesThem) {
  const TempTree tree;
  tree.WriteFile("a", "first half ");
  tree.WriteFile("b", "second half");
  testing::MakeGzip(tree.At("a"), tree.At("a.gz"));
  testing::MakeGzip(tree.At("b"), tree.At("b.gz"));
  tree.WriteFile("ab.gz", tree.ReadFile("a.gz") + tree.ReadFile("b.gz"));
  const std::unique_ptr<ByteSource> fileHeld = FileSource(tree.At("ab.gz"));
  ByteSource& file = *fileHeld;
  Unwrapped unpacked = UnpackGzip(file);
  ASSERT_NE(unpacked.disk, nullptr) << unpacked.error;
  const std::vector<std::uint8_t> bytes = ReadWhole(*unpacked.disk);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "first half second half");
}

TEST(ZipTest, ADamagedMemberIsRefusedWithItsReason) {
  const TempTree tree;
  tree.WriteFile("DISK.IMA", std::string(20000, 'x') + "end");
  testing::MakeZip(tree.At("disk.zip"), {tree.At("DISK.IMA")});
  std::string zip = tree.ReadFile("disk.zip");
  const std::unique_ptr<ByteSource> wholeHeld = FileSource(tree.At("disk.zip"));
  ByteSource& whole = *wholeHeld;
  std::string problem;
  const auto members = ReadZipDirectory(whole, problem);
  ASSERT_TRUE(members);
  ASSERT_EQ(members->size(), 1u);
  EXPECT_EQ(members->at(0).name, "DISK.IMA");
  // A byte of the deflated data changed: the CRC or the stream fails.
  const std::size_t local = static_cast<std::size_t>(members->at(0).localHeader);
  const auto field = [&](std::size_t at) {
    return static_cast<std::uint8_t>(zip[at]) | static_cast<std::uint8_t>(zip[at + 1]) << 8;
  };
  zip[local + 30 + field(local + 26) + field(local + 28) + 10] ^= 0x55;
  tree.WriteFile("bad.zip", zip);
  const std::unique_ptr<ByteSource> badHeld = FileSource(tree.At("bad.zip"));
  ByteSource& bad = *badHeld;
  const Unwrapped unpacked = UnpackZipMember(bad, members->at(0));
  EXPECT_EQ(unpacked.disk, nullptr);
  EXPECT_TRUE(unpacked.error.starts_with("not a disk image: a damaged ZIP file")) << unpacked.error;
}

// A member that inflates past the size its directory entry gives is
// refused there, before the rest is unpacked (here into a temporary
// directory that cannot take it).
TEST(ZipTest, AMemberLongerThanItsDirectorySaysIsNotUnpackedFurther) {
  const TempTree tree;
  tree.WriteFile("DISK.IMA", std::string(static_cast<std::size_t>(kUnpackInMemoryLimit) * 2, '\0'));
  testing::MakeZip(tree.At("disk.zip"), {tree.At("DISK.IMA")});
  const std::unique_ptr<ByteSource> zipHeld = FileSource(tree.At("disk.zip"));
  std::string problem;
  auto members = ReadZipDirectory(*zipHeld, problem);
  ASSERT_TRUE(members);
  ASSERT_EQ(members->size(), 1u);
  members->at(0).size = 720 * 1024;
  const char* saved = std::getenv("TMPDIR");
  const std::string savedValue = saved != nullptr ? saved : "";
  setenv("TMPDIR", tree.At("none").c_str(), 1);
  const Unwrapped unpacked = UnpackZipMember(*zipHeld, members->at(0));
  if (saved != nullptr) {
    setenv("TMPDIR", savedValue.c_str(), 1);
  } else {
    unsetenv("TMPDIR");
  }
  EXPECT_EQ(unpacked.disk, nullptr);
  EXPECT_EQ(unpacked.error,
            "not a disk image: a damaged ZIP file (member longer than the directory says)");
}

// A file of 64 MiB that starts as a ZIP and ends in an end record, all else
// zeros; it says how much it was asked for at once.
class ClaimingZip : public ByteSource {
 public:
  std::uint64_t Size() const override { return kSize; }
  bool ReadAt(std::uint64_t offset, std::span<std::uint8_t> buffer) override {
    largestRead = std::max(largestRead, buffer.size());
    std::fill(buffer.begin(), buffer.end(), std::uint8_t{0});
    const std::uint8_t head[] = {'P', 'K', 3, 4};
    // The end record: no comment, one entry, the directory at 16.
    const std::uint8_t end[22] = {'P', 'K', 5, 6, 0, 0,  0, 0, 1, 0, 1,
                                  0,   0,   0, 0, 3, 16, 0, 0, 0, 0, 0};
    for (std::uint64_t at = offset; at < std::min<std::uint64_t>(offset + buffer.size(), 4); ++at) {
      buffer[at - offset] = head[at];
    }
    for (std::uint64_t at = std::max(offset, kSize - sizeof end); at < offset + buffer.size();
         ++at) {
      buffer[at - offset] = end[at - (kSize - sizeof end)];
    }
    return true;
  }
  std::size_t largestRead = 0;

 private:
  static constexpr std::uint64_t kSize = std::uint64_t{64} << 20;
};

// A file of 64 MiB that starts as a ZIP and whose end record claims a
// directory of 48 MiB: the claim is refused, never read into
// memory.
TEST(ZipTest, AnOversizedCentralDirectoryIsNotReadIntoMemory) {
  ClaimingZip zip;
  std::string problem;
  const auto members = ReadZipDirectory(zip, problem);
  ASSERT_TRUE(members);
  EXPECT_TRUE(members->empty());
  EXPECT_EQ(problem, "not a disk image: a damaged ZIP file (central directory too large)");
  EXPECT_LE(zip.largestRead, std::size_t{1} << 20);
}

TEST(CueSheetTest, TheFirstDataTrackAndWhereItStarts) {
  const struct {
    const char* sheet;
    const char* file;
    const char* mode;
    std::uint64_t start;
  } cases[] = {
      {"FILE \"GAMES.BIN\" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n", "GAMES.BIN",
       "MODE1/2352", 0},
      // Lower case, a byte-order mark, REM lines, a pregap in the file.
      {"\xEF\xBB\xBFREM made by hand\r\nfile \"My Disc.bin\" binary\r\n track 01 mode2/2352\r\n"
       "  index 00 00:00:00\r\n  index 01 00:02:00\r\n",
       "My Disc.bin", "MODE2/2352", 150},
      // Audio first: the data track is the second, in a file of its own.
      {"FILE \"A.BIN\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nFILE \"B.BIN\" BINARY\n"
       "TRACK 02 MODE1/2048\nINDEX 01 00:00:00\n",
       "B.BIN", "MODE1/2048", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sheet);
    std::string problem;
    const std::optional<CueDataTrack> track = ParseCueSheet(c.sheet, problem);
    ASSERT_TRUE(track) << problem;
    EXPECT_EQ(track->file, c.file);
    EXPECT_EQ(track->mode, c.mode);
    EXPECT_EQ(track->startSector, c.start);
  }
  std::string problem;
  EXPECT_FALSE(
      ParseCueSheet("FILE \"A.BIN\" BINARY\nTRACK 01 MODE1/2352\nINDEX 01 1:99:00\n", problem));
  EXPECT_FALSE(ParseCueSheet("FILE \"A.BIN\" BINARY\nTRACK 01 MODE1/2352\n", problem));
  EXPECT_NE(problem, "");
}

// A Teledisk image written here with every sector encoding: stored,
// a repeated pair, and runs (literal and repeated); and a sector read with
// a CRC error, which reads as a failure.
TEST(Td0Test, EverySectorEncodingGivesItsBytesAndABadSectorFailsItsRead) {
  std::vector<std::uint8_t> file = {'T', 'D', 0, 0, 21, 0, 1, 0, 0, 1, 0, 0};
  const auto sector = [&](std::uint8_t number, std::uint8_t flags, std::vector<std::uint8_t> data) {
    file.insert(file.end(), {0, 0, number, 2, flags, 0});  // 512 bytes
    const std::size_t length = data.size();
    file.push_back(static_cast<std::uint8_t>(length));
    file.push_back(static_cast<std::uint8_t>(length >> 8));
    file.insert(file.end(), data.begin(), data.end());
  };
  file.insert(file.end(), {4, 0, 0, 0});  // a track of 4 sectors
  std::vector<std::uint8_t> stored = {0};
  for (int i = 0; i < 512; ++i) stored.push_back(static_cast<std::uint8_t>(i));
  sector(1, 0, stored);
  sector(2, 0, {1, 0, 1, 'a', 'b'});  // 256 x "ab"
  // Runs: 3 literal bytes, then 2 x 2-byte pattern 127 times... and the rest.
  std::vector<std::uint8_t> runs = {2, 0, 3, 'x', 'y', 'z', 1, 254, 'p', 'q'};
  runs.insert(runs.end(), {0, 1, '!'});
  sector(4, 0, runs);
  sector(3, 0x02, stored);  // a data CRC error
  file.push_back(0xFF);
  MemoryByteSource source(file);
  Unwrapped unpacked = UnpackTd0(source);
  ASSERT_NE(unpacked.disk, nullptr) << unpacked.error;
  ASSERT_EQ(unpacked.disk->Size(), 4u * 512);
  std::vector<std::uint8_t> bytes(512);
  ASSERT_TRUE(unpacked.disk->ReadAt(0, bytes));
  EXPECT_EQ(bytes[300], static_cast<std::uint8_t>(300));
  ASSERT_TRUE(unpacked.disk->ReadAt(512, bytes));
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "abab");
  EXPECT_FALSE(unpacked.disk->ReadAt(1024, bytes)) << "sector 3 was read with an error";
  ASSERT_TRUE(unpacked.disk->ReadAt(1536, bytes));
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 7), "xyzpqpq");
  EXPECT_EQ(bytes[511], '!');
  // Cut inside a sector: refused, not read past.
  file.resize(file.size() - 200);
  MemoryByteSource cut(file);
  EXPECT_EQ(UnpackTd0(cut).disk, nullptr);
  EXPECT_NE(UnpackTd0(cut).error, "");
}

// ImageDisk's record types: a sector never read fails its read; one byte
// repeated fills its sector.
TEST(ImdTest, CompressedAndMissingSectors) {
  std::vector<std::uint8_t> file = {'I', 'M', 'D', ' ', '1', '.', '1', '8', 0x1A};
  file.insert(file.end(), {5, 0, 0, 3, 2, 1, 2, 3});  // a track of 3 sectors of 512
  file.insert(file.end(), {2, 0xE5});                 // sector 1: 0xE5 repeated
  file.push_back(0);                                  // sector 2: never read
  file.push_back(1);                                  // sector 3: the bytes
  for (int i = 0; i < 512; ++i) file.push_back(static_cast<std::uint8_t>(i * 7));
  MemoryByteSource source(file);
  Unwrapped unpacked = UnpackImd(source);
  ASSERT_NE(unpacked.disk, nullptr) << unpacked.error;
  std::vector<std::uint8_t> bytes(512);
  ASSERT_TRUE(unpacked.disk->ReadAt(0, bytes));
  EXPECT_EQ(bytes[511], 0xE5);
  EXPECT_FALSE(unpacked.disk->ReadAt(512, bytes));
  ASSERT_TRUE(unpacked.disk->ReadAt(1024, bytes));
  EXPECT_EQ(bytes[3], 21);
}

// A dynamic VHD made by qemu-img: blocks never written read as zeros, the
// rest as the disk's bytes.
TEST(VhdTest, UnwrittenBlocksReadAsZeros) {
  const TempTree tree;
  std::string disk(6 * 1024 * 1024, '\0');
  disk[100] = 'a';
  disk[5 * 1024 * 1024 + 7] = 'b';  // the third 2 MiB block; the second stays empty
  tree.WriteFile("plain.img", disk);
  testing::MakeDynamicVhd(tree.At("plain.img"), tree.At("disk.vhd"));
  std::unique_ptr<ByteSource> file = FileSource(tree.At("disk.vhd"));
  EXPECT_LT(file->Size(), disk.size()) << "the empty block takes no room";
  Unwrapped vhd = OpenDynamicVhd(file);
  ASSERT_NE(vhd.disk, nullptr) << vhd.error;
  ASSERT_GE(vhd.disk->Size(), disk.size());
  const std::vector<std::uint8_t> bytes = ReadWhole(*vhd.disk);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(disk.size())),
            disk);
}

// Raw sectors by their own headers: mode 1 and mode 2 form 1 give their
// 2048 bytes; the sector size comes from where the next sync lies.
TEST(RawCdTest, ModeAndSectorSizeToldBySyncAndHeader) {
  const TempTree tree;
  std::string iso(20 * 2048, '\0');
  for (std::size_t i = 0; i < iso.size(); ++i) iso[i] = static_cast<char>(i % 251);
  tree.WriteFile("plain.iso", iso);
  for (const bool mode2 : {false, true}) {
    for (const unsigned size : {2352u, 2448u}) {
      SCOPED_TRACE(std::to_string(mode2) + " " + std::to_string(size));
      testing::MakeRawCd(tree.At("plain.iso"), tree.At("cd.bin"), mode2, size);
      std::unique_ptr<ByteSource> file = FileSource(tree.At("cd.bin"));
      std::string problem;
      const std::optional<RawCdLayout> layout = DetectRawCd(*file, 0, problem);
      ASSERT_TRUE(layout) << problem;
      EXPECT_EQ(layout->sectorSize, size);
      EXPECT_EQ(layout->dataOffset, mode2 ? 24u : 16u);
      Unwrapped cd = OpenRawCd(file, *layout);
      const std::vector<std::uint8_t> bytes = ReadWhole(*cd.disk);
      EXPECT_EQ(std::string(bytes.begin(), bytes.end()), iso);
    }
  }
}

// The tests' raw sectors are checked by a real tool: bchunk turns the BIN
// and its CUE sheet back into the ISO, byte for byte.
TEST(RawCdTest, TheTestsRawSectorsAreWhatBchunkReads) {
  const TempTree tree;
  std::string iso(40 * 2048, '\0');
  for (std::size_t i = 0; i < iso.size(); ++i) iso[i] = static_cast<char>(i * 13 % 256);
  tree.WriteFile("plain.iso", iso);
  testing::MakeRawCd(tree.At("plain.iso"), tree.At("CD.BIN"), false, 2352, tree.At("cd.cue"));
  const testing::CommandResult result =
      testing::RunCommand({"sh", "-c", "cd \"$0\" && bchunk CD.BIN cd.cue out", tree.path()});
  ASSERT_EQ(result.exitStatus, 0) << result.error << result.output;
  EXPECT_EQ(tree.ReadFile("out01.iso"), iso);
}

TEST(RawCdTest, TheEdcIsThatOfTheSector) {
  // EDC over a mode 1 sector's sync, header and data: a sector of zeros
  // after the sync and header of LBA 0 (00:02:00).
  std::vector<std::uint8_t> sector(2064, 0);
  for (int i = 1; i <= 10; ++i) sector[static_cast<std::size_t>(i)] = 0xFF;
  sector[13] = 0x02;
  sector[15] = 1;
  // The EDC's property: the CRC of the bytes followed by their EDC is 0.
  const std::uint32_t edc = testing::CdEdc(sector.data(), sector.size());
  for (int i = 0; i < 4; ++i) sector.push_back(static_cast<std::uint8_t>(edc >> (8 * i)));
  EXPECT_EQ(testing::CdEdc(sector.data(), sector.size()), 0u);
}

}  // namespace
}  // namespace mirnovet
