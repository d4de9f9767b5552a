/*
 * Checks DecodeArcMember on archives that the arc command makes, with nomarch as a second witness
 * of what they hold. Generated contents go through arc into a temporary archive; sizes, CRC and
 * method are read off its header into a DecodeRequest, and bytes and request then go to the
 * decoder. Other tests damage or cut the archive, refuse the output, or measure the reads and
 * writes. Both commands have to be installed.
 */
#include "platform/decoders/arc_member_decoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "support/arc_bytes.h"
#include "support/decoded_bytes.h"
#include "support/run_command.h"
#include "support/temp_tree.h"

namespace mirnovet {
namespace {

using testing::Bytes;
using testing::CollectingSink;
using testing::DecodeFromMemory;
using testing::ReadBytes;
using testing::RunCommand;
using testing::TempTree;

// Bytes that look random: arc stores them.
std::string Noise(std::size_t size, std::uint32_t seed) {
  std::string bytes;
  for (std::size_t i = 0; i < size; ++i) {
    seed = seed * 1103515245u + 12345u;
    bytes.push_back(static_cast<char>(seed >> 16));
  }
  return bytes;
}

// Letters drawn from a few, some far likelier than others, with 0x90 among
// them and no long repeats: Huffman coding wins.
std::string Skewed(std::size_t size) {
  // The index is spread evenly, so a letter's share of this string is its share of the text: d
  // comes about twice as often as e.
  const std::string letters = "aaaaaaaaaaaaaaaabbbbbbbbccccdde\x90";
  std::string text;
  std::uint32_t seed = 3;
  for (std::size_t i = 0; i < size; ++i) {
    seed = seed * 1103515245u + 12345u;
    text.push_back(letters[(seed >> 16) % letters.size()]);
  }
  return text;
}

// Many lines that repeat with variations: most of a MiB, so that the LZW
// table fills and the packed bytes span many reads.
std::string Lines(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) {
    text += "line " + std::to_string(i) + " of a text that repeats " +
            std::to_string(i * 7919 % 1000) + "\n";
  }
  return text;
}

std::string MarkerRuns() {
  std::string bytes;
  for (int i = 0; i < 300; ++i) {
    // The periods 7, 5 and 3 share no factor, so 300 rounds reach all 105 mixes of marker run,
    // filler run and filler byte; round 9 gives three 0x90, then five zeros.
    bytes.append(static_cast<std::size_t>(i % 7 + 1), static_cast<char>(0x90));
    bytes.append(static_cast<std::size_t>(i % 5 + 1), static_cast<char>(i % 3));
  }
  return bytes;
}

struct ArcCase {
  const char* name;
  std::string content;
  const char* command;  // arc's command and options
  unsigned method;      // the method arc picks for it
};

// A row's method must be the one arc really picks, since the first test asserts it. The same lines
// give 8 under "a" and 9 under "aq".
std::vector<ArcCase> ArcCases() {
  return {
      {"noise.bin", Noise(3000, 1), "a", 2},
      {"empty.txt", "", "a", 2},
      {"lines.txt", Lines(400), "as", 2},
      {"runs.bin", std::string(60, 'A') + "\x90" + std::string(60, 'B'), "a", 3},
      {"skewed.txt", Skewed(720), "a", 4},
      {"lines.txt", Lines(20000), "a", 8},
      {"markers.bin", MarkerRuns(), "a", 8},
      {"lines.txt", Lines(20000), "aq", 9},
      {"skewed.txt", Skewed(6000), "aq", 9},
  };
}

// The one member of an archive arc made: its request, read off its header.
DecodeRequest FirstMember(const Bytes& archive) {
  auto at = [&](std::size_t offset, int count) {
    std::uint32_t value = 0;
    // Little-endian, so the last byte goes in first: 0x34 0x12 gives 0x12, then 0x1234.
    for (int i = count - 1; i >= 0; --i) value = value << 8 | archive[offset + i];
    return value;
  };
  DecodeRequest request;
  // The header's last field is the four-byte original size at 25, so the packed bytes begin at 25
  // + 4.
  request.packedOffset = 29;
  request.packedSize = at(15, 4);
  request.originalSize = at(25, 4);
  request.storedCrc = at(23, 2);
  request.method = archive[1];
  return request;
}

struct MadeArchive {
  Bytes archive;
  DecodeRequest request;
  Bytes extracted;  // what nomarch extracts
};

MadeArchive MakeArchive(const TempTree& tree, const ArcCase& c) {
  tree.WriteFile(c.name, c.content);
  const std::string archive = tree.At("T.ARC");
  // ASSERT cannot stand in a function that returns a value, so a failed arc is recorded here and
  // the code goes on.
  EXPECT_EQ(RunCommand({"arc", c.command, archive, tree.At(c.name)}).exitStatus, 0);
  MadeArchive made;
  made.archive = ReadBytes(archive);
  made.request = FirstMember(made.archive);
  const std::string out = RunCommand({"nomarch", "-p", archive}).output;
  made.extracted.assign(out.begin(), out.end());
  return made;
}

TEST(ArcMemberDecoderTest, DecodesWhatArcMakesAsNomarchExtractsIt) {
  for (const ArcCase& c : ArcCases()) {
    SCOPED_TRACE(std::string(c.name) + " by arc " + c.command);
    TempTree tree;
    const MadeArchive made = MakeArchive(tree, c);
    ASSERT_EQ(made.request.method, c.method);
    const Bytes content(c.content.begin(), c.content.end());
    // Settles that the archive itself is right before the decoder is judged by it.
    ASSERT_EQ(made.extracted, content);
    const testing::Decoded decoded = DecodeFromMemory(DecodeArcMember, made.archive, made.request);
    EXPECT_EQ(decoded.result.status, DecodeStatus::kOk);
    EXPECT_EQ(decoded.result.decodedSize, content.size());
    EXPECT_EQ(decoded.result.computedCrc, made.request.storedCrc);
    EXPECT_TRUE(decoded.bytes == content);
  }
}

TEST(ArcMemberDecoderTest, DamageIsFoundNeverPassed) {
  for (const ArcCase& c : ArcCases()) {
    // With no packed bytes, the middle would be the byte after the header, outside the member.
    if (c.content.empty()) continue;
    SCOPED_TRACE(std::string(c.name) + " by arc " + c.command);
    TempTree tree;
    const MadeArchive made = MakeArchive(tree, c);
    const std::size_t middle = 29 + made.request.packedSize / 2;
    for (int flip : {0x01, 0x10, 0xFF}) {
      Bytes damaged = made.archive;
      damaged[middle] = static_cast<std::uint8_t>(damaged[middle] ^ flip);
      const DecodeStatus status =
          DecodeFromMemory(DecodeArcMember, damaged, made.request).result.status;
      // Where damage shows depends on the method: a changed stored byte leaves the length alone
      // and trips the CRC, while a changed code may be impossible or unpack to another length.
      EXPECT_TRUE(status == DecodeStatus::kCrcError || status == DecodeStatus::kCorruptData ||
                  status == DecodeStatus::kLengthMismatch)
          << DecodeStatusText(status);
    }
    // The request still names the full packed size, so the shortage has to be told apart from a
    // wrong length or CRC.
    const Bytes cut = testing::Cut(made.archive, middle);
    EXPECT_EQ(DecodeFromMemory(DecodeArcMember, cut, made.request).result.status,
              DecodeStatus::kDataEndsEarly);
  }
}

TEST(ArcMemberDecoderTest, ASinkThatRefusesStopsTheDecode) {
  TempTree tree;
  // Over 600,000 decoded bytes, far more than one write of at most 64 KiB, so the sink is asked
  // again after its first write.
  const MadeArchive made = MakeArchive(tree, {"lines.txt", Lines(20000), "a", 8});
  MemoryByteSource source(made.archive);
  DecodeRequest request = made.request;
  request.packed = &source;
  auto sink = CollectingSink::RefusingAfterWrites(1);
  const DecodeResult result = DecodeArcMember(request, sink);
  EXPECT_EQ(result.status, DecodeStatus::kStopped);
  EXPECT_LT(sink.bytes().size(), made.request.originalSize);
}

// A source that notes the largest read asked of it, and a sink the largest
// write it is given.
class ReadSizeSource : public MemoryByteSource {
 public:
  using MemoryByteSource::MemoryByteSource;
  bool ReadAt(std::uint64_t offset, std::span<std::uint8_t> buffer) override {
    largest = std::max(largest, buffer.size());
    return MemoryByteSource::ReadAt(offset, buffer);
  }
  std::size_t largest = 0;
};

class WriteSizeSink : public DecodedSink {
 public:
  bool Write(std::span<const std::uint8_t> bytes) override {
    largest = std::max(largest, bytes.size());
    total += bytes.size();
    return true;
  }
  std::size_t largest = 0;
  std::size_t total = 0;
};

TEST(ArcMemberDecoderTest, ALargeMemberGoesThroughInChunks) {
  TempTree tree;
  for (const auto& [command, method] : {std::pair{"a", 8u}, std::pair{"aq", 9u}}) {
    const MadeArchive made = MakeArchive(tree, {"lines.txt", Lines(60000), command, method});
    ASSERT_EQ(made.request.method, method);
    // A member smaller than one read would meet the read limit below without ever being split.
    ASSERT_GT(made.request.packedSize, 2 * 64 * 1024u);
    ReadSizeSource source(made.archive);
    DecodeRequest request = made.request;
    request.packed = &source;
    WriteSizeSink sink;
    EXPECT_EQ(DecodeArcMember(request, sink).status, DecodeStatus::kOk);
    EXPECT_EQ(sink.total, made.request.originalSize);
    EXPECT_LE(source.largest, 64 * 1024u);
    EXPECT_LE(sink.largest, 64 * 1024u);
    // Both rounds use the same path, and arc adds to an archive it finds there, so the next round
    // needs it gone to start afresh.
    std::remove(tree.At("T.ARC").c_str());
  }
}

TEST(ArcMemberDecoderTest, UnknownMethodsAreNotDecoded) {
  const Bytes nothing(16, 0);
  // One below the table of methods, one just above it and one far above.
  for (unsigned method : {0u, 12u, 30u}) {
    DecodeRequest request;
    request.packedSize = 16;
    request.originalSize = 16;
    request.method = method;
    EXPECT_EQ(DecodeFromMemory(DecodeArcMember, nothing, request).result.status,
              DecodeStatus::kUnsupportedMethod)
        << method;
  }
}

}  // namespace
}  // namespace mirnovet
