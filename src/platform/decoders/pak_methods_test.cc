// PAK's crushed (10) and distilled (11) members through DecodeArcMember.
// No Debian tool writes them: the tests pack with coders of their own and
// let unar, which reads them, say what the packed bytes hold.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/decoders/arc_member_decoder.h"
#include "platform/decoders/crc16.h"
#include "support/arc_bytes.h"
#include "support/decoded_bytes.h"
#include "support/old_zip_methods.h"
#include "support/pak_packers.h"
#include "support/run_command.h"
#include "support/temp_tree.h"

namespace mirnovet {
namespace {

using testing::Bytes;
using testing::DecodeFromMemory;
using testing::RunCommand;
using testing::TempTree;

constexpr std::size_t kDataAt = 29;  // past the member's header

Bytes Text(std::size_t lines) {
  std::string text;
  for (std::size_t i = 0; i < lines; ++i) {
    text += "record " + std::to_string(i) + ": " + std::to_string(i * 7919 % 1000);
    text.append(i % 9, ' ');
    text += i % 5 == 0 ? "\x90\x90\n" : "\n";
  }
  return Bytes(text.begin(), text.end());
}

Bytes Noise(std::size_t size, std::uint32_t seed) {
  Bytes bytes;
  for (std::size_t i = 0; i < size; ++i) {
    seed = seed * 1103515245u + 12345u;
    bytes.push_back(static_cast<std::uint8_t>(seed >> 16));
  }
  return bytes;
}

// Text, noise and text again: the crushed codes lose their flag and take it
// back, and the table fills and has its strings replaced.
Bytes Mixed() {
  Bytes bytes = Text(30000);
  testing::Append(bytes, Noise(40000, 9));
  testing::Append(bytes, Text(30000));
  return bytes;
}

// Whether a flipped bit must change what a member decodes to: not so where
// every match copies the same byte from any distance.
enum class Damage : std::uint8_t { kShows, kMayHide };

struct PakCase {
  const char* name;
  Bytes content;
  Damage damage = Damage::kShows;
};

std::vector<PakCase> Cases() {
  return {
      {"text", Text(300)},
      {"noise", Noise(5000, 1)},
      {"empty", {}, Damage::kMayHide},
      {"one byte", {0x90}, Damage::kMayHide},
      {"runs", Bytes(70000, 'A'), Damage::kMayHide},
      {"mixed, large", Mixed()},
  };
}

Bytes Pack(std::uint8_t method, const Bytes& content) {
  return method == 10 ? testing::PakCrush(content) : testing::PakDistill(content);
}

DecodeRequest RequestFor(std::uint8_t method, const Bytes& content, const Bytes& packed) {
  DecodeRequest request;
  request.packedOffset = kDataAt;
  request.packedSize = packed.size();
  request.originalSize = content.size();
  request.storedCrc = UpdateCrc16(0, content);
  request.method = method;
  return request;
}

// What unar extracts from `archive`. It takes an archive whose first member
// is larger packed than stored for no archive: a small stored one goes first.
Bytes UnarExtracts(const Bytes& archive) {
  const Bytes lead = {'l', 'e', 'a', 'd'};
  Bytes led = testing::PakArchive(2, "LEAD.TXT", lead, lead);
  led.resize(led.size() - 2);  // its end mark
  testing::Append(led, archive);
  TempTree tree;
  testing::WriteBytes(tree.At("T.PAK"), led);
  EXPECT_EQ(RunCommand({"lsar", "-t", tree.At("T.PAK")}).exitStatus, 0);
  const std::string extracted = RunCommand({"unar", "-o", "-", tree.At("T.PAK")}).output;
  if (extracted.compare(0, lead.size(), "lead") != 0) return {};
  return Bytes(extracted.begin() + static_cast<std::ptrdiff_t>(lead.size()), extracted.end());
}

TEST(PakMethodsTest, DecodesWhatUnarExtracts) {
  for (const std::uint8_t method : {std::uint8_t{10}, std::uint8_t{11}}) {
    for (const PakCase& c : Cases()) {
      SCOPED_TRACE(std::string(c.name) + ", method " + std::to_string(method));
      const Bytes packed = Pack(method, c.content);
      const Bytes archive = testing::PakArchive(method, "A.DAT", c.content, packed);
      ASSERT_TRUE(UnarExtracts(archive) == c.content);

      const DecodeRequest request = RequestFor(method, c.content, packed);
      const testing::Decoded decoded = DecodeFromMemory(DecodeArcMember, archive, request);
      EXPECT_EQ(decoded.result.status, DecodeStatus::kOk)
          << DecodeStatusText(decoded.result.status);
      EXPECT_TRUE(decoded.bytes == c.content);
    }
  }
}

// Streams the packers never write: a crush code that names the string it
// makes ("a", then "a" + "a"), and a distilled match that reaches before the
// first byte, into the window's zeros.
TEST(PakMethodsTest, DecodesHandMadeStreamsAsUnarDoes) {
  struct Field {
    unsigned value;
    int width;
  };
  struct HandMade {
    const char* what;
    std::uint8_t method;
    std::vector<Field> fields;  // low bit first
    Bytes head;
    Bytes content;
  };
  const HandMade cases[] = {
      {"crushed: the code being made",
       10,
       {{0, 1}, {'a', 8}, {1, 1}, {1, 1}, {1, 1}, {0, 1}},
       {},
       {'a', 'a', 'a'}},
      // A tree of two leaves, a match of 3 and the end; distance symbol 4.
      {"distilled: a match before the first byte",
       11,
       {{2 + 257, 9}, {2 + 256, 9}, {0, 1}, {0x01, 5}, {1, 1}, {0, 8}},
       {2, 0, 9},
       {0, 0, 0}},
  };
  for (const HandMade& c : cases) {
    SCOPED_TRACE(c.what);
    testing::BitWriter bits;
    for (const Field& field : c.fields) bits.Put(field.value, field.width);
    Bytes packed = c.head;
    testing::Append(packed, bits.Finish());
    const Bytes archive = testing::PakArchive(c.method, "A.DAT", c.content, packed);
    ASSERT_TRUE(UnarExtracts(archive) == c.content);
    const testing::Decoded decoded =
        DecodeFromMemory(DecodeArcMember, archive, RequestFor(c.method, c.content, packed));
    EXPECT_EQ(decoded.result.status, DecodeStatus::kOk) << DecodeStatusText(decoded.result.status);
    EXPECT_TRUE(decoded.bytes == c.content);
  }
}

TEST(PakMethodsTest, DamageIsFoundNeverPassed) {
  for (const std::uint8_t method : {std::uint8_t{10}, std::uint8_t{11}}) {
    for (const PakCase& c : Cases()) {
      if (c.damage == Damage::kMayHide) continue;
      SCOPED_TRACE(std::string(c.name) + ", method " + std::to_string(method));
      const Bytes packed = Pack(method, c.content);
      const Bytes archive = testing::PakArchive(method, "A.DAT", c.content, packed);
      const DecodeRequest request = RequestFor(method, c.content, packed);
      // Not in the last bytes: a flip that only turns the end code into a
      // code read past the packed bytes leaves the member whole.
      for (const std::size_t permille : {0u, 1u, 500u, 900u}) {
        for (const int flip : {0x01, 0x10, 0xFF}) {
          Bytes damaged = archive;
          damaged[kDataAt + packed.size() * permille / 1000] ^= static_cast<std::uint8_t>(flip);
          const DecodeStatus status =
              DecodeFromMemory(DecodeArcMember, damaged, request).result.status;
          EXPECT_TRUE(status == DecodeStatus::kCrcError || status == DecodeStatus::kCorruptData ||
                      status == DecodeStatus::kLengthMismatch)
              << permille << " " << flip << ": " << DecodeStatusText(status);
        }
      }
      const Bytes cut = testing::Cut(archive, kDataAt + packed.size() / 2);
      EXPECT_EQ(DecodeFromMemory(DecodeArcMember, cut, request).result.status,
                DecodeStatus::kDataEndsEarly);
    }
  }
}

TEST(PakMethodsTest, ASinkThatRefusesStopsTheDecode) {
  const Bytes content = Mixed();
  for (const std::uint8_t method : {std::uint8_t{10}, std::uint8_t{11}}) {
    const Bytes packed = Pack(method, content);
    const Bytes archive = testing::PakArchive(method, "A.DAT", content, packed);
    MemoryByteSource source(archive);
    DecodeRequest request = RequestFor(method, content, packed);
    request.packed = &source;
    auto sink = testing::CollectingSink::RefusingAfterWrites(1);
    EXPECT_EQ(DecodeArcMember(request, sink).status, DecodeStatus::kStopped);
    EXPECT_LT(sink.bytes().size(), content.size());
  }
}

}  // namespace
}  // namespace mirnovet
