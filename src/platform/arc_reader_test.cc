/*
 * Runs WalkArc over archives built in memory and compares the status, the damage, its offset and
 * the members handed to the sink. A table covers small archives, whole and damaged, in one loop;
 * separate tests cover the fields of a header, a source whose reads fail, and deep nesting within
 * and past the limit. Data goes from a source through WalkArc to CollectingSink, which keeps the
 * members in order of arrival. Source and sink are built afresh for each walk, so no case sees
 * another's members.
 */
#include "platform/arc_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/arc_bytes.h"

namespace mirnovet {
namespace {

using testing::Append;
using testing::Bytes;
using testing::EndMarker;
using testing::Header;
using testing::Member;
using testing::Nested;

class CollectingSink : public ArcMemberSink {
 public:
  // Keeps a copy, so that the members can be inspected after WalkArc has returned.
  void OnMember(const ArcMember& member) override { members.push_back(member); }
  std::vector<ArcMember> members;

  // Joins the names with single spaces, so that a test can compare which members arrived, and in
  // what order, as one string; no members gives an empty string.
  std::string Names() const {
    std::string names;
    for (const ArcMember& member : members) {
      if (!names.empty()) names += ' ';
      names += member.Name();
    }
    return names;
  }
};

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes bytes;
  for (const Bytes& part : parts) Append(bytes, part);
  return bytes;
}

// One archive and what walking it must give. `names` lists the members reported before the walk
// stopped, so a damaged archive still expects the ones ahead of the damage: with Member("A", 4)
// first, damage at 33 leaves "A".
struct WalkCase {
  const char* what;
  Bytes bytes;
  ArcStatus status;
  ArcDamage damage;
  // Counted from the start of the whole archive, also for damage inside a subdirectory; 0 in the
  // rows without damage, and also where the first header is the bad one.
  std::uint64_t damageOffset;
  std::string names;
};

// Offsets: a 29-byte header plus its data; Member("X", n) spans 29 + n bytes.
std::vector<WalkCase> WalkCases() {
  // Thirteen characters fill the name field and leave no place for the NUL.
  const Bytes unterminated = Header({.name = "ABCDEFGHIJKLM"});
  Bytes cutHeader = Member("B", 3);
  // Leaves 20 of the 29 header bytes, so the walk finds a marker at 33 but not a full header.
  cutHeader.resize(20);
  return {
      {"empty", {}, ArcStatus::kEmpty, ArcDamage::kNone, 0, ""},
      {"no leading marker", {'P', 'K', 3, 4}, ArcStatus::kNotArc, ArcDamage::kNone, 0, ""},
      {"single marker byte", {0x1A}, ArcStatus::kDamaged, ArcDamage::kHeaderCutShort, 0, ""},
      {"empty archive", EndMarker(), ArcStatus::kComplete, ArcDamage::kNone, 0, ""},
      {"comment after the end", Concat({Member("A", 4), EndMarker(), Member("Z", 1)}),
       ArcStatus::kComplete, ArcDamage::kNone, 0, "A"},
      {"truncated header", Concat({Member("A", 4), cutHeader}), ArcStatus::kDamaged,
       ArcDamage::kHeaderCutShort, 33, "A"},
      {"truncated data",
       Concat({Member("A", 4), Header({.name = "B", .compressedSize = 100}), Bytes(10, 0)}),
       ArcStatus::kDamaged, ArcDamage::kSizePastEnd, 33, "A"},
      {"size 0xFFFFFFFF", Concat({Header({.compressedSize = 0xFFFFFFFF}), EndMarker()}),
       ArcStatus::kDamaged, ArcDamage::kSizePastEnd, 0, ""},
      {"name without NUL", Concat({Member("A", 4), unterminated, EndMarker()}), ArcStatus::kDamaged,
       ArcDamage::kNameWithoutNul, 33, "A"},
      {"garbage between members", Concat({Member("A", 4), Bytes{'x', 'y'}, Member("B", 1)}),
       ArcStatus::kDamaged, ArcDamage::kNoHeaderMarker, 33, "A"},
      {"no end marker", Member("A", 4), ArcStatus::kDamaged, ArcDamage::kNoEndMarker, 33, "A"},
      {"unknown method listed", Concat({Member("U", 2, 77), EndMarker()}), ArcStatus::kComplete,
       ArcDamage::kNone, 0, "U"},
      {"information items skipped",
       Concat({Member("A", 1), Header({.method = 20, .name = "ABCDEFGHIJKLM", .compressedSize = 3}),
               Bytes(3, 0), Member("B", 1), EndMarker()}),
       ArcStatus::kComplete, ArcDamage::kNone, 0, "A B"},
      {"stray end of subdirectory", Concat({Member("A", 1), EndMarker(31)}), ArcStatus::kDamaged,
       ArcDamage::kStrayEndOfSubdirectory, 30, "A"},
      {"subdirectory members listed",
       Concat({Member("A", 1), Nested(1, Concat({Member("B", 2), Member("C", 0)})), Member("E", 1),
               EndMarker()}),
       ArcStatus::kComplete, ArcDamage::kNone, 0, "A B C E"},
      {"subdirectory ended by a plain end marker",
       Concat({Header({.method = 30, .name = "D", .compressedSize = 31}), Member("B", 0),
               EndMarker(), Member("E", 0), EndMarker()}),
       ArcStatus::kComplete, ArcDamage::kNone, 0, "B E"},
      {"subdirectory without its end marker",
       Concat({Header({.method = 30, .name = "D", .compressedSize = 29}), Member("B", 0),
               Member("E", 0), EndMarker()}),
       ArcStatus::kDamaged, ArcDamage::kNoEndMarker, 58, "B"},
      {"member larger than its subdirectory",
       Concat({Header({.method = 30, .name = "D", .compressedSize = 31}),
               Header({.name = "B", .compressedSize = 10}), EndMarker(31), Bytes(10, 0),
               EndMarker()}),
       ArcStatus::kDamaged, ArcDamage::kSizePastEnd, 29, ""},
  };
}

TEST(ArcReader, WalksHeadersAndReportsWhereTheDamageIs) {
  for (const WalkCase& c : WalkCases()) {
    SCOPED_TRACE(c.what);
    MemoryArcSource source(c.bytes);
    CollectingSink sink;
    const ArcWalkResult result = WalkArc(source, sink);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.damage, c.damage);
    EXPECT_EQ(result.damageOffset, c.damageOffset);
    EXPECT_EQ(sink.Names(), c.names);
  }
}

TEST(ArcReader, TakesEveryFieldOfAHeader) {
  // The first name gets an explicit length of 11, because a plain literal would stop at its NUL
  // and lose XY. The numbers differ from one another, so a field read from the wrong place or in
  // the wrong byte order shows.
  const Bytes bytes =
      Concat({Header({.method = 8,
                      .name = std::string("SOME.TXT\0XY", 11),
                      .compressedSize = 3,
                      .date = 0x1234,
                      .time = 0xABCD,
                      .crc = 0xBEEF,
                      .originalSize = 0x01020304}),
              Bytes(3, 0), Header({.method = 1, .name = "OLD.COM", .compressedSize = 2}),
              Bytes(2, 0), EndMarker()});
  MemoryArcSource source(bytes);
  CollectingSink sink;
  ASSERT_EQ(WalkArc(source, sink).status, ArcStatus::kComplete);
  // Stops here on a wrong count, since the lines below index members 0 and 1.
  ASSERT_EQ(sink.members.size(), 2u);
  const ArcMember& first = sink.members[0];
  EXPECT_EQ(first.Name(), "SOME.TXT");  // the bytes after the NUL are not part of it
  EXPECT_EQ(first.method, 8);
  EXPECT_EQ(first.compressedSize, 3u);
  EXPECT_EQ(first.originalSize, 0x01020304u);
  EXPECT_EQ(first.date, 0x1234);
  EXPECT_EQ(first.time, 0xABCD);
  EXPECT_EQ(first.crc, 0xBEEF);
  EXPECT_EQ(first.headerOffset, 0u);
  // Method 1 has the short header and no original size of its own.
  const ArcMember& old = sink.members[1];
  EXPECT_EQ(old.Name(), "OLD.COM");
  // 29 header bytes and 3 of data come first.
  EXPECT_EQ(old.headerOffset, 32u);
  EXPECT_EQ(old.originalSize, 2u);
}

// A file that shrinks between fstat and pread looks like this.
class VanishingSource : public ArcSource {
 public:
  // Large enough for a 29-byte header, so the walk has to try a read and cannot stop at a size
  // check.
  std::uint64_t Size() const override { return 100; }
  bool ReadAt(std::uint64_t, std::span<std::uint8_t>) override { return false; }
};

TEST(ArcReader, ReportsBytesThatCannotBeRead) {
  VanishingSource source;
  CollectingSink sink;
  const ArcWalkResult result = WalkArc(source, sink);
  EXPECT_EQ(result.status, ArcStatus::kDamaged);
  EXPECT_EQ(result.damage, ArcDamage::kReadError);
  EXPECT_EQ(result.damageOffset, 0u);
}

TEST(ArcReader, FollowsDeepNestingWithoutRecursion) {
  const Bytes bytes =
      Concat({Nested(200, Member("DEEP.TXT", 1)), Member("TOP.TXT", 0), EndMarker()});
  MemoryArcSource source(bytes);
  CollectingSink sink;
  EXPECT_EQ(WalkArc(source, sink).status, ArcStatus::kComplete);
  ASSERT_EQ(sink.Names(), "DEEP.TXT TOP.TXT");
  EXPECT_EQ(sink.members[0].depth, 200u);
  // Back to 0 shows that the walk left all 200 subdirectories before it reached TOP.TXT.
  EXPECT_EQ(sink.members[1].depth, 0u);
}

TEST(ArcReader, RefusesNestingBeyondItsLimit) {
  const Bytes bytes = Concat({Nested(kMaxArcNesting + 1, Member("DEEP.TXT", 1)), EndMarker()});
  MemoryArcSource source(bytes);
  CollectingSink sink;
  const ArcWalkResult result = WalkArc(source, sink);
  EXPECT_EQ(result.damage, ArcDamage::kNestedTooDeep);
  // The nested headers follow one another at 29-byte steps from offset 0, so the first one past
  // the limit starts at 29 * kMaxArcNesting.
  EXPECT_EQ(result.damageOffset, 29u * kMaxArcNesting);
  EXPECT_EQ(sink.Names(), "");
}

}  // namespace
}  // namespace mirnovet
