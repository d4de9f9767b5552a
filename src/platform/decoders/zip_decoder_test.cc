// ZIP members made at test time by Debian's zip and 7z, decoded and
// compared with what the makers were given and with what unzip extracts;
// then the same members damaged, cut short and stopped by their sink.
#include "platform/decoders/zip_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/decoder_fixtures.h"
#include "support/run_command.h"
#include "support/temp_tree.h"

namespace mirnovet {
namespace {

using testing::Bytes;
using testing::CollectingSink;
using testing::RunCommand;
using testing::TempTree;
using testing::ZipEntries;
using testing::ZipEntry;
using testing::ZipRequest;

struct MakerCase {
  const char* name;
  std::vector<std::string> command;  // the archive's path and the files are added
  unsigned method;
  bool unzipReads;  // whether Debian's unzip extracts this method
};

// The switches force one method per row, and the method number is what the archive's own entries
// must then show. Rows that differ only in level (-9 and -1, or -mx=1) make different streams for
// the same decoder.
const MakerCase kMakers[] = {
    {"Stored", {"zip", "-q", "-Z", "store"}, 0, true},
    {"Deflated", {"zip", "-q", "-9", "-Z", "deflate"}, 8, true},
    {"DeflatedFast", {"zip", "-q", "-1", "-Z", "deflate"}, 8, true},
    {"Deflate64By7z", {"7z", "a", "-bd", "-tzip", "-mm=Deflate64"}, 9, true},
    {"Deflate64FastBy7z", {"7z", "a", "-bd", "-tzip", "-mm=Deflate64", "-mx=1"}, 9, true},
    {"Bzip2", {"zip", "-q", "-Z", "bzip2"}, 12, true},
    {"Bzip2By7z", {"7z", "a", "-bd", "-tzip", "-mm=BZip2"}, 12, true},
    {"LzmaBy7z", {"7z", "a", "-bd", "-tzip", "-mm=LZMA"}, 14, false},
    {"LzmaWithEndMarkerBy7z", {"7z", "a", "-bd", "-tzip", "-mm=LZMA:eos"}, 14, false},
};

// The files every archive holds: a few chunks' worth, a small one, and none.
const std::vector<std::pair<std::string, std::string>> kFiles = {
    {"big.txt", testing::SampleContent(300000)},
    {"small.txt", testing::SampleContent(700)},
    {"empty.txt", ""},
};

// SetUp runs anew for each test, so every one gets its own directory and archive, made by its
// row's command. The tests read the archive from zip_ and find members through entries_, whose
// offsets count from the start of zip_; those that do damage work on a copy.
class ZipDecoderTest : public ::testing::TestWithParam<MakerCase> {
 protected:
  void SetUp() override {
    for (const auto& [name, content] : kFiles) tree_.WriteFile(name, content);
    std::vector<std::string> command = GetParam().command;
    command.push_back(tree_.At("test.zip"));
    for (const auto& [name, content] : kFiles) command.push_back(tree_.At(name));
    // zip would otherwise keep the directories of the paths it is given, and Entry looks members
    // up by bare file name. The switch goes in at index 1, before the method switches and the
    // paths.
    if (command[0] == "zip") command.insert(command.begin() + 1, "-j");
    const auto made = RunCommand(command);
    ASSERT_EQ(made.exitStatus, 0) << made.error;
    zip_ = testing::ReadBytes(tree_.At("test.zip"));
    entries_ = ZipEntries(zip_);
    // A fatal failure in SetUp makes gtest skip the test body, so Entry can count on entries_ not
    // being empty.
    ASSERT_EQ(entries_.size(), kFiles.size());
  }

  const ZipEntry& Entry(const std::string& name) const {
    for (const ZipEntry& entry : entries_) {
      if (entry.name == name) return entry;
    }
    // ADD_FAILURE marks the test failed but does not leave the function, so a reference still has
    // to be returned.
    ADD_FAILURE() << "no member " << name;
    return entries_.front();
  }

  TempTree tree_;
  Bytes zip_;
  std::vector<ZipEntry> entries_;
};

Bytes AsBytes(const std::string& text) {
  return Bytes(text.begin(), text.end());
}

TEST_P(ZipDecoderTest, DecodesWhatTheMakerWasGiven) {
  for (const auto& [name, content] : kFiles) {
    const ZipEntry& entry = Entry(name);
    // An archiver may store an empty file whatever method it was told to use, so only members with
    // content must show the row's method.
    if (!content.empty()) {
      EXPECT_EQ(entry.method, GetParam().method) << name;
    }
    MemoryByteSource source(zip_);
    CollectingSink sink;
    const DecodeResult result = DecodeZipMember(ZipRequest(entry, source), sink);
    EXPECT_EQ(result.status, DecodeStatus::kOk) << name;
    EXPECT_EQ(result.decodedSize, content.size()) << name;
    EXPECT_EQ(result.computedCrc, entry.crc) << name;
    EXPECT_EQ(sink.bytes(), AsBytes(content)) << name;
    // Where unzip cannot read the method, the maker's input is the only reference.
    if (GetParam().unzipReads) {
      const auto unzipped = RunCommand({"unzip", "-p", tree_.At("test.zip"), name});
      EXPECT_EQ(unzipped.exitStatus, 0) << unzipped.error;
      EXPECT_EQ(sink.bytes(), AsBytes(unzipped.output)) << name;
    }
  }
}

TEST_P(ZipDecoderTest, AFlippedByteIsAnError) {
  const ZipEntry& entry = Entry("big.txt");
  // The flips fall in the middle and near the end: for 3000 packed bytes, at 1000, 1500 and 2980.
  // Which error results depends on the method: a stored member keeps its length and only its CRC
  // can tell, while a coded stream may break or change length.
  for (std::uint64_t at : {entry.packedSize / 3, entry.packedSize / 2, entry.packedSize - 20}) {
    Bytes damaged = zip_;
    damaged[entry.packedOffset + at] ^= 0x5A;
    MemoryByteSource source(damaged);
    CollectingSink sink;
    const DecodeStatus status = DecodeZipMember(ZipRequest(entry, source), sink).status;
    EXPECT_TRUE(status == DecodeStatus::kCrcError || status == DecodeStatus::kCorruptData ||
                status == DecodeStatus::kLengthMismatch)
        << "flipped at " << at << ": " << DecodeStatusText(status);
  }
}

TEST_P(ZipDecoderTest, AMemberCutShortEndsEarly) {
  const ZipEntry& entry = Entry("big.txt");
  // Only the source is shortened. The entry was read from the whole archive, so the request still
  // promises the full packed size and the decoder runs out halfway.
  const Bytes cut = testing::Cut(zip_, entry.packedOffset + entry.packedSize / 2);
  MemoryByteSource source(cut);
  CollectingSink sink;
  const DecodeResult result = DecodeZipMember(ZipRequest(entry, source), sink);
  EXPECT_EQ(result.status, DecodeStatus::kDataEndsEarly);
  EXPECT_LT(result.decodedSize, entry.originalSize);
}

TEST_P(ZipDecoderTest, ASinkThatRefusesStopsTheDecode) {
  const ZipEntry& entry = Entry("big.txt");
  MemoryByteSource source(zip_);
  auto sink = CollectingSink::RefusingOnceHolding(1000);
  const DecodeResult result = DecodeZipMember(ZipRequest(entry, source), sink);
  EXPECT_EQ(result.status, DecodeStatus::kStopped);
  EXPECT_LT(sink.bytes().size(), entry.originalSize);
}

TEST_P(ZipDecoderTest, AWrongStoredLengthIsAMismatch) {
  const ZipEntry& entry = Entry("big.txt");
  MemoryByteSource source(zip_);
  // One byte off on either side, with the packed data untouched, so the stated length is the only
  // thing wrong.
  for (std::uint64_t length : {entry.originalSize - 1, entry.originalSize + 1}) {
    DecodeRequest request = ZipRequest(entry, source);
    request.originalSize = length;
    CollectingSink sink;
    const DecodeStatus status = DecodeZipMember(request, sink).status;
    // A stream that knows no end of its own ends where the length says,
    // and then only the CRC tells.
    EXPECT_TRUE(status == DecodeStatus::kLengthMismatch || status == DecodeStatus::kCrcError ||
                status == DecodeStatus::kCorruptData)
        << length << ": " << DecodeStatusText(status);
  }
}

// Each of the five TEST_P bodies runs once per row, 45 tests for the nine makers. The row's name
// becomes part of the test's name, so it must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Makers, ZipDecoderTest, ::testing::ValuesIn(kMakers),
                         [](const ::testing::TestParamInfo<MakerCase>& maker) {
                           return std::string(maker.param.name);
                         });

TEST(ZipDecoder, AnUnknownMethodOrAnEncryptedMemberIsUnsupported) {
  const Bytes nothing(100, 0);
  MemoryByteSource source(nothing);
  // Method 99 has no row in the decoder's table. Methods 8 and 0 have one, so there only flag bit
  // 0, the encryption mark, can cause the refusal.
  for (const auto& [method, flags] : {std::pair{99u, 0}, std::pair{8u, 1}, std::pair{0u, 1}}) {
    DecodeRequest request;
    request.packed = &source;
    request.packedSize = nothing.size();
    request.originalSize = nothing.size();
    request.method = method;
    request.flags = static_cast<std::uint16_t>(flags);
    CollectingSink sink;
    EXPECT_EQ(DecodeZipMember(request, sink).status, DecodeStatus::kUnsupportedMethod) << method;
  }
  EXPECT_FALSE(ZipMethodDecodable(99));
  EXPECT_TRUE(ZipMethodDecodable(8));
}

}  // namespace
}  // namespace mirnovet
