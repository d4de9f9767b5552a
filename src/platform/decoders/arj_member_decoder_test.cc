/*
 * Checks DecodeArjMember against the arj program itself: files are packed with arj, the headers
 * are parsed here into requests, and the decoded bytes are compared with what arj extracts.
 * MakeArchive runs arj and keeps the archive, its members and the extracted files, the last two
 * under the same indexes. The tests then decode members whole, with a byte flipped, from a cut
 * archive, or into a sink that refuses, and check which requests are turned down. All but the
 * unknown-method test need an arj command that can be run.
 */
#include "platform/decoders/arj_member_decoder.h"

#include <gtest/gtest.h>

#include <string>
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

// Reads `count` bytes with the last as the highest, so 34 12 gives 0x1234. The caller keeps the
// range inside `bytes` and `count` at 4 or less, which is what the result can hold.
std::uint32_t Little(const Bytes& bytes, std::size_t at, int count) {
  std::uint32_t value = 0;
  for (int i = count - 1; i >= 0; --i) value = value << 8 | bytes[at + i];
  return value;
}

struct ArjMember {
  std::string name;
  DecodeRequest request;
  std::size_t flagsAt = 0;  // where the header's ARJ flags byte is
};

// The members of an archive arj made, in order: each local header's name and
// the request its fields give. arj writes no extended headers.
std::vector<ArjMember> Members(const Bytes& archive) {
  std::vector<ArjMember> members;
  std::size_t at = 0;
  bool first = true;
  // Each header starts with a two-byte mark and the two-byte size of its basic part; a size of 0
  // ends the archive.
  while (at + 4 <= archive.size() && Little(archive, at + 2, 2) != 0) {
    const std::size_t basic = at + 4;
    const std::size_t basicSize = Little(archive, at + 2, 2);
    // Behind the basic header come its four-byte CRC and a two-byte extended header size, then the
    // packed data. With `at` 0 and a basic size of 40, `basic` is 4 and `data` is 50.
    const std::size_t data = basic + basicSize + 4 + 2;
    // The first header describes the archive itself and has no packed data, so it is stepped over
    // and makes no member.
    const std::uint32_t packed = first ? 0 : Little(archive, basic + 12, 4);
    if (!first) {
      ArjMember member;
      // The basic header's first byte is the size of its fixed part; the null-ended name starts
      // right after that part.
      member.name = reinterpret_cast<const char*>(&archive[basic + archive[basic]]);
      member.request.packedOffset = data;
      member.request.packedSize = packed;
      member.request.originalSize = Little(archive, basic + 16, 4);
      member.request.storedCrc = Little(archive, basic + 20, 4);
      member.request.check = MemberCheck::kCrc32;
      member.request.method = archive[basic + 5];
      // Only the position is kept. request.flags is not filled in here, so a test that needs the
      // flags copies the byte itself.
      member.flagsAt = basic + 4;
      members.push_back(member);
    }
    first = false;
    at = data + packed;
  }
  return members;
}

std::string Lines(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) {
    text += "line " + std::to_string(i) + " of a text that repeats " +
            std::to_string(i * 7919 % 1000) + "\n";
  }
  return text;
}

// Bytes drawn from a few, no long repeats; and bytes with long runs and
// matches far back.
std::string Skewed(std::size_t size) {
  const std::string letters = "aaaaaaaaaaaaaaaabbbbbbbbccccdde\x90";
  std::string text;
  std::uint32_t seed = 3;
  for (std::size_t i = 0; i < size; ++i) {
    seed = seed * 1103515245u + 12345u;
    // The low bits of such a generator repeat in short cycles, so the index is taken from bit 16
    // up. The fixed seed gives the same text on every run.
    text.push_back(letters[(seed >> 16) % letters.size()]);
  }
  return text;
}

std::string Runs() {
  std::string bytes;
  for (int i = 0; i < 2000; ++i) {
    // Runs grow from 1 to 300 bytes and start over, so some exceed the 256 bytes one match can
    // cover. Round 299 adds 300 bytes of value 48.
    bytes.append(static_cast<std::size_t>(i % 300 + 1), static_cast<char>(i % 251));
    // Skewed starts from the same seed on each call, so these 0 to 16 bytes are beginnings of one
    // text and keep coming back.
    bytes += Skewed(static_cast<std::size_t>(i % 17));
  }
  return bytes;
}

struct MadeArchive {
  Bytes archive;
  std::vector<ArjMember> members;
  std::vector<Bytes> extracted;  // what `arj e` extracts, by member
};

// An archive of several members, every one packed with -m`method`.
MadeArchive MakeArchive(const TempTree& tree, int method) {
  const std::vector<std::pair<std::string, std::string>> files = {
      {"lines.txt", Lines(20000)}, {"skewed.txt", Skewed(30000)},
      {"runs.bin", Runs()},        {"tiny.txt", "xq7Zp"},
      {"empty.txt", ""},
  };
  // With -e arj stores names without their paths, so a member's name alone finds its source under
  // in/ and its extracted copy under out/.
  std::vector<std::string> argv = {"arj", "a",  "-m" + std::to_string(method),
                                   "-y",  "-e", tree.At("T.ARJ")};
  for (const auto& [name, content] : files) {
    tree.WriteFile("in/" + name, content);
    argv.push_back(tree.At("in/" + name));
  }
  // ASSERT needs a function that returns void, so a failing arj is recorded here and the function
  // goes on.
  EXPECT_EQ(RunCommand(argv).exitStatus, 0);
  EXPECT_EQ(RunCommand({"arj", "e", tree.At("T.ARJ"), tree.At("out") + "/", "-y"}).exitStatus, 0);
  MadeArchive made;
  made.archive = ReadBytes(tree.At("T.ARJ"));
  made.members = Members(made.archive);
  for (const ArjMember& member : made.members) {
    made.extracted.push_back(ReadBytes(tree.At("out/" + member.name)));
  }
  return made;
}

TEST(ArjMemberDecoderTest, DecodesEveryMethodAsArjExtractsIt) {
  for (int method = 0; method <= 4; ++method) {
    SCOPED_TRACE("arj -m" + std::to_string(method));
    TempTree tree;
    tree.MakeDirectory("out");
    const MadeArchive made = MakeArchive(tree, method);
    ASSERT_EQ(made.members.size(), 5u);
    unsigned packedWithMethod = 0;
    for (std::size_t i = 0; i < made.members.size(); ++i) {
      const ArjMember& member = made.members[i];
      SCOPED_TRACE(member.name);
      if (member.request.method == static_cast<unsigned>(method)) ++packedWithMethod;
      // arj's own round trip is checked first, so a mismatch further down points at the decoder
      // and not at the bytes it is compared with.
      ASSERT_EQ(made.extracted[i], ReadBytes(tree.At("in/" + member.name)));
      const testing::Decoded decoded =
          DecodeFromMemory(DecodeArjMember, made.archive, member.request);
      EXPECT_EQ(decoded.result.status, DecodeStatus::kOk)
          << DecodeStatusText(decoded.result.status);
      EXPECT_EQ(decoded.result.computedCrc, member.request.storedCrc);
      EXPECT_TRUE(decoded.bytes == made.extracted[i]);
    }
    // The large members are packed as asked; arj stores the smallest.
    EXPECT_GE(packedWithMethod, 3u);
  }
}

TEST(ArjMemberDecoderTest, DamageIsFoundNeverPassed) {
  for (int method = 1; method <= 4; ++method) {
    SCOPED_TRACE("arj -m" + std::to_string(method));
    TempTree tree;
    tree.MakeDirectory("out");
    const MadeArchive made = MakeArchive(tree, method);
    for (const ArjMember& member : made.members) {
      // This leaves out the tiny and the empty file. With a packed size of 0 the position to
      // damage would lie outside the member.
      if (member.request.packedSize < 100) continue;
      SCOPED_TRACE(member.name);
      // For a packed size of 5000 the positions are 5, 2500 and 4950 bytes into the data.
      for (std::size_t permille : {1u, 500u, 990u}) {
        const std::size_t at =
            member.request.packedOffset + member.request.packedSize * permille / 1000;
        for (int flip : {0x01, 0x40, 0xFF}) {
          Bytes damaged = made.archive;
          damaged[at] = static_cast<std::uint8_t>(damaged[at] ^ flip);
          const DecodeStatus status =
              DecodeFromMemory(DecodeArjMember, damaged, member.request).result.status;
          // The status depends on where the flip lands: a changed literal may still decode to the
          // full length and fail only the CRC, while a bad table or distance stops the decode.
          EXPECT_TRUE(status == DecodeStatus::kCrcError || status == DecodeStatus::kCorruptData ||
                      status == DecodeStatus::kDataEndsEarly)
              << DecodeStatusText(status) << " at " << at;
        }
        // The cut is made from the undamaged archive, so missing input is the only thing wrong and
        // just one status is right.
        const Bytes cut = testing::Cut(made.archive, at);
        EXPECT_EQ(DecodeFromMemory(DecodeArjMember, cut, member.request).result.status,
                  DecodeStatus::kDataEndsEarly);
      }
    }
  }
}

TEST(ArjMemberDecoderTest, ASinkThatRefusesStopsTheDecode) {
  TempTree tree;
  tree.MakeDirectory("out");
  const MadeArchive made = MakeArchive(tree, 1);
  MemoryByteSource source(made.archive);
  DecodeRequest request = made.members[0].request;
  // The request holds a pointer, so `source` must outlive the decode.
  request.packed = &source;
  auto sink = CollectingSink::RefusingAfterWrites(2);
  EXPECT_EQ(DecodeArjMember(request, sink).status, DecodeStatus::kStopped);
  // The first member is several times longer than two chunks of 64 KiB, so the decode is still
  // under way when the sink refuses, and exactly the two accepted chunks remain.
  EXPECT_EQ(sink.bytes().size(), 2 * 64 * 1024u);
}

TEST(ArjMemberDecoderTest, AGarbledMemberIsNotDecoded) {
  TempTree tree;
  tree.WriteFile("secret.txt", Lines(100));
  ASSERT_EQ(
      RunCommand({"arj", "a", "-gpassword", "-y", "-e", tree.At("G.ARJ"), tree.At("secret.txt")})
          .exitStatus,
      0);
  const Bytes archive = ReadBytes(tree.At("G.ARJ"));
  const std::vector<ArjMember> members = Members(archive);
  ASSERT_EQ(members.size(), 1u);
  DecodeRequest request = members[0].request;
  // Without this copy the request would not say that the member is garbled, and the decoder would
  // try it as an ordinary one.
  request.flags = archive[members[0].flagsAt];
  ASSERT_EQ(request.flags & 0x01, 0x01);
  EXPECT_EQ(DecodeFromMemory(DecodeArjMember, archive, request).result.status,
            DecodeStatus::kUnsupportedMethod);
}

TEST(ArjMemberDecoderTest, UnknownMethodsAreNotDecoded) {
  // The source holds all 16 bytes the requests ask for, so a short input cannot be what turns them
  // down.
  const Bytes nothing(16, 0);
  for (unsigned method : {5u, 8u, 9u}) {
    DecodeRequest request;
    request.packedSize = 16;
    request.originalSize = 16;
    request.method = method;
    EXPECT_EQ(DecodeFromMemory(DecodeArjMember, nothing, request).result.status,
              DecodeStatus::kUnsupportedMethod);
  }
}

}  // namespace
}  // namespace mirnovet
