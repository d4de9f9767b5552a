// LZH members made at test time by Debian's jlha (-lh0-, -lh5-, -lh6-,
// -lh7-), decoded and compared with what the maker was given; then damaged,
// cut short and stopped by their sink.
#include "platform/decoders/lzh_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/decoders/zoo_member_decoder.h"
#include "support/decoder_fixtures.h"
#include "support/other_archive_bytes.h"
#include "support/run_command.h"
#include "support/temp_tree.h"

namespace mirnovet {
namespace {

using testing::Bytes;
using testing::CollectingSink;
using testing::RunCommand;
using testing::TempTree;

// Runs the LZH decoder on archives made by an outside tool, one parameter per method. SetUp packs
// the sample text, parses the archive with LzhEntries and keeps the single entry; each test then
// decodes the archive, or a changed copy of it, through a request built from that entry. The tests
// after the parameterized ones build their own archives, for cases the makers do not cover: a
// fixed method, stored members made by hand and unknown names.
struct LzhCase {
  const char* name;
  const char* command;  // jlha's command letters: level 2 headers, the method
  const char* method;
};

// A new row runs every parameterized test once more. Its name becomes part of the test's name, so
// it may hold only letters and digits.
const LzhCase kMakers[] = {
    {"Stored", "a2z", "-lh0-"},
    {"Lh5", "a2o5", "-lh5-"},
    {"Lh6", "a2o6", "-lh6-"},
    {"Lh7", "a2o7", "-lh7-"},
};

// One member of a level 2 archive: the header's size leads it, and the
// packed bytes follow the header.
struct LzhEntry {
  std::string method;
  std::uint64_t packedOffset = 0;
  std::uint64_t packedSize = 0;
  std::uint64_t originalSize = 0;
  std::uint16_t crc = 0;
};

// Walks the archive from header to header and stops at a header size of 0 or at the end of the
// bytes.
std::vector<LzhEntry> LzhEntries(const Bytes& lzh) {
  const std::span<const std::uint8_t> bytes(lzh);
  std::vector<LzhEntry> entries;
  std::size_t at = 0;
  while (at + 2 < lzh.size() && Little16(bytes, at) != 0) {
    LzhEntry entry;
    // The five characters of the method, such as -lh5-, stand right after the two bytes of the
    // header size.
    entry.method.assign(lzh.begin() + static_cast<std::ptrdiff_t>(at + 2),
                        lzh.begin() + static_cast<std::ptrdiff_t>(at + 7));
    entry.packedSize = Little32(bytes, at + 7);
    entry.originalSize = Little32(bytes, at + 11);
    entry.crc = Little16(bytes, at + 21);
    // The size counts the whole header from its first byte, so adding it to the header's start
    // gives the packed bytes.
    entry.packedOffset = at + Little16(bytes, at);
    entries.push_back(entry);
    at = entry.packedOffset + entry.packedSize;
  }
  return entries;
}

// The request keeps a pointer to the source, which must therefore outlive the decode.
DecodeRequest LzhRequest(const LzhEntry& entry, ByteSource& source) {
  DecodeRequest request;
  request.packed = &source;
  request.packedOffset = entry.packedOffset;
  request.packedSize = entry.packedSize;
  request.originalSize = entry.originalSize;
  request.storedCrc = entry.crc;
  request.check = MemberCheck::kCrc16Arc;
  request.methodName = entry.method;
  return request;
}

// Every test gets an archive of its own, since SetUp runs anew for each.
class LzhDecoderTest : public ::testing::TestWithParam<LzhCase> {
 protected:
  void SetUp() override {
    content_ = testing::SampleContent(300000);
    tree_.WriteFile("big.txt", content_);
    const auto made =
        RunCommand({"jlha", GetParam().command, tree_.At("test.lzh"), tree_.At("big.txt")});
    // A fatal failure here keeps the test body from running, so no test works on an empty entry_.
    ASSERT_EQ(made.exitStatus, 0) << made.error;
    lzh_ = testing::ReadBytes(tree_.At("test.lzh"));
    const auto entries = LzhEntries(lzh_);
    ASSERT_EQ(entries.size(), 1u);
    entry_ = entries.front();
    // Had the maker picked another method than the one asked for, the test would pass without
    // trying the intended decoder.
    ASSERT_EQ(entry_.method, GetParam().method);
    ASSERT_EQ(entry_.originalSize, content_.size());
  }

  // The entry always comes from the intact archive, so a damaged or cut copy is decoded with the
  // sizes and CRC it should have had.
  DecodeResult Decode(const Bytes& archive, CollectingSink& sink) const {
    MemoryByteSource source(archive);
    return DecodeLzhMember(LzhRequest(entry_, source), sink);
  }

  TempTree tree_;
  std::string content_;
  Bytes lzh_;
  LzhEntry entry_;
};

TEST_P(LzhDecoderTest, DecodesWhatTheMakerWasGiven) {
  CollectingSink sink;
  const DecodeResult result = Decode(lzh_, sink);
  EXPECT_EQ(result.status, DecodeStatus::kOk);
  EXPECT_EQ(result.computedCrc, entry_.crc);
  EXPECT_EQ(sink.bytes(), Bytes(content_.begin(), content_.end()));
}

TEST_P(LzhDecoderTest, AFlippedByteIsAnError) {
  // A third of the way in, the middle, and 20 bytes before the end of the packed bytes.
  for (std::uint64_t at : {entry_.packedSize / 3, entry_.packedSize / 2, entry_.packedSize - 20}) {
    Bytes damaged = lzh_;
    damaged[entry_.packedOffset + at] ^= 0x5A;
    CollectingSink sink;
    const DecodeStatus status = Decode(damaged, sink).status;
    // Both verdicts are right: the changed bits may break the codes, or still decode to the full
    // length with other bytes. In a stored member only the CRC can tell.
    EXPECT_TRUE(status == DecodeStatus::kCrcError || status == DecodeStatus::kCorruptData)
        << "flipped at " << at << ": " << DecodeStatusText(status);
  }
}

TEST_P(LzhDecoderTest, AMemberCutShortEndsEarly) {
  // Keeps the header and half of the packed bytes, while the entry still claims all of them.
  const Bytes cut = testing::Cut(lzh_, entry_.packedOffset + entry_.packedSize / 2);
  CollectingSink sink;
  const DecodeResult result = Decode(cut, sink);
  // The decoder stops short on bad data too; the verdict here depends on the input being
  // exhausted.
  EXPECT_EQ(result.status, DecodeStatus::kDataEndsEarly);
  EXPECT_LT(result.decodedSize, entry_.originalSize);
}

TEST_P(LzhDecoderTest, ASinkThatRefusesStopsTheDecode) {
  // The limit is far below the 300000 bytes of the content, so the refusal comes in the middle of
  // the member.
  auto sink = CollectingSink::RefusingOnceHolding(1000);
  EXPECT_EQ(Decode(lzh_, sink).status, DecodeStatus::kStopped);
  // Output arrives in pieces of up to 64 KiB, so the sink may end up with more than 1000 bytes; it
  // must only not get them all.
  EXPECT_LT(sink.bytes().size(), entry_.originalSize);
}

INSTANTIATE_TEST_SUITE_P(Makers, LzhDecoderTest, ::testing::ValuesIn(kMakers),
                         [](const ::testing::TestParamInfo<LzhCase>& maker) {
                           return std::string(maker.param.name);
                         });

TEST(LzhDecoder, Lh5IsDecodedWhateverTheNameSays) {
  TempTree tree;
  const std::string content = testing::SampleContent(5000);
  tree.WriteFile("a.txt", content);
  ASSERT_EQ(RunCommand({"jlha", "a2o5", tree.At("a.lzh"), tree.At("a.txt")}).exitStatus, 0);
  const Bytes lzh = testing::ReadBytes(tree.At("a.lzh"));
  MemoryByteSource source(lzh);
  DecodeRequest request = LzhRequest(LzhEntries(lzh).front(), source);
  // DecodeLh5 looks its decoder up by a fixed name and does not read this field.
  request.methodName = "";
  CollectingSink sink;
  EXPECT_EQ(DecodeLh5(request, sink).status, DecodeStatus::kOk);
  EXPECT_EQ(sink.bytes(), Bytes(content.begin(), content.end()));
  // ZOO's method 2 is the same stream with the same CRC.
  request.method = 2;
  // A second sink keeps the bytes of this run apart from those of the first.
  CollectingSink zoo;
  EXPECT_EQ(DecodeZooMember(request, zoo).status, DecodeStatus::kOk);
  EXPECT_EQ(zoo.bytes(), Bytes(content.begin(), content.end()));
}

TEST(LzhDecoder, BothStoredMethodsGiveTheirBytes) {
  // -lz4- is LArc's stored method; no maker here writes it, so the member
  // is built by hand and checked by lhasa first.
  const std::string content = testing::SampleContent(70000);
  for (const char* method : {"-lh0-", "-lz4-"}) {
    testing::LzhFields fields;
    fields.level = 2;
    fields.method = method;
    fields.data.assign(content.begin(), content.end());
    const Bytes lzh = testing::LzhArchive({fields});
    TempTree tree;
    testing::WriteBytes(tree.At("a.lzh"), lzh);
    // A mistake in the handmade archive shows up here and is not taken for one in the decoder.
    const auto tested = RunCommand({"lhasa", "t", tree.At("a.lzh")});
    ASSERT_EQ(tested.exitStatus, 0) << method << tested.output;
    MemoryByteSource source(lzh);
    CollectingSink sink;
    EXPECT_EQ(DecodeLzhMember(LzhRequest(LzhEntries(lzh).front(), source), sink).status,
              DecodeStatus::kOk)
        << method;
    EXPECT_EQ(sink.bytes(), fields.data) << method;
  }
}

// Neither -lhd- nor -lh9- is in the decoder's list of names, so the look-up gives null and the
// decode ends before any packed byte is read.
TEST(LzhDecoder, AnUnknownMethodIsUnsupported) {
  const Bytes nothing;
  MemoryByteSource source(nothing);
  DecodeRequest request;
  request.packed = &source;
  request.methodName = "-lhd-";
  CollectingSink sink;
  EXPECT_EQ(DecodeLzhMember(request, sink).status, DecodeStatus::kUnsupportedMethod);
  EXPECT_FALSE(LzhMethodDecodable("-lh9-"));
  EXPECT_TRUE(LzhMethodDecodable("-pm2-"));
}

}  // namespace
}  // namespace mirnovet
