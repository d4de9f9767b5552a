/*
 * Runs WalkArc over archives built in memory and checks which members reach the sink, which
 * status, damage phrase and offset come back, and which reads the walk asks of its source. The
 * damage cases are rows of a table, turned into shared DamageCase records and judged by one
 * helper, while the other tests build an archive and inspect the sink or the result themselves.
 * The read tests put a logging source between walker and bytes, so that the number, length and
 * failure of reads can be asserted. Expected offsets follow from the layout: 29 header bytes, or
 * 25 for method 1, then the data, and 2 bytes for an end marker.
 */
#include "platform/archives/arc_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/arc_bytes.h"
#include "support/damage_cases.h"

namespace mirnovet {
namespace {

using testing::Append;
using testing::Bytes;
using testing::EndMarker;
using testing::Header;
using testing::Member;
using testing::Nested;

// Keeps a copy of each member it is handed. The storedName in such a copy is a view of header
// bytes that the walker may overwrite or free, so after the walk read the strings in storedNames
// instead.
class CollectingSink : public ArchiveMemberSink {
 public:
  void OnMember(const ArchiveMember& member) override {
    members.push_back(member);
    storedNames.emplace_back(member.storedName);  // valid only during the call
  }
  std::vector<ArchiveMember> members;
  std::vector<std::string> storedNames;

  // Joins the names with single spaces in the order the walk met them, so one comparison checks
  // both the set and the order; no members give an empty string.
  std::string Names() const {
    std::string names;
    for (const ArchiveMember& member : members) {
      if (!names.empty()) names += ' ';
      names += member.Name();
    }
    return names;
  }
};

// Lays the parts end to end without padding, so a part's offset is the sum of the sizes before it.
Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes bytes;
  for (const Bytes& part : parts) Append(bytes, part);
  return bytes;
}

struct WalkCase {
  const char* what;
  Bytes bytes;
  WalkStatus status;
  std::string_view damage;
  // Counted from the start of the archive, inside a subdirectory too. In the case without the
  // subdirectory's end marker, the directory header takes 29 bytes and B another 29, so the damage
  // is at 58. Cases without damage carry 0 here and an empty phrase.
  std::uint64_t damageOffset;
  // The members handed over before the walk stopped; damage does not take back what the sink
  // already has.
  std::string names;
};

// Offsets: a 29-byte header plus its data; Member("X", n) spans 29 + n bytes.
std::vector<WalkCase> WalkCases() {
  // Thirteen letters fill the name field whole, which leaves no place for the NUL.
  const Bytes unterminated = Header({.name = "ABCDEFGHIJKLM"});
  Bytes cutHeader = Member("B", 3);
  // Twenty bytes still hold the marker and the method, so the walker learns that 29 are needed and
  // reports the cut rather than a missing marker.
  cutHeader.resize(20);
  return {
      {"empty", {}, WalkStatus::kEmpty, "", 0, ""},
      {"no leading marker", {'P', 'K', 3, 4}, WalkStatus::kNotThisFormat, "", 0, ""},
      {"single marker byte",
       {0x1A},
       WalkStatus::kDamaged,
       "header cut short by the end of the file",
       0,
       ""},
      {"empty archive", EndMarker(), WalkStatus::kComplete, "", 0, ""},
      {"comment after the end", Concat({Member("A", 4), EndMarker(), Member("Z", 1)}),
       WalkStatus::kComplete, "", 0, "A"},
      {"truncated header", Concat({Member("A", 4), cutHeader}), WalkStatus::kDamaged,
       "header cut short by the end of the file", 33, "A"},
      {"truncated data",
       Concat({Member("A", 4), Header({.name = "B", .compressedSize = 100}), Bytes(10, 0)}),
       WalkStatus::kDamaged, "compressed size runs past the end of the file", 33, "A"},
      {"size 0xFFFFFFFF", Concat({Header({.compressedSize = 0xFFFFFFFF}), EndMarker()}),
       WalkStatus::kDamaged, "compressed size runs past the end of the file", 0, ""},
      {"name without NUL", Concat({Member("A", 4), unterminated, EndMarker()}),
       WalkStatus::kDamaged, "member name without NUL", 33, "A"},
      {"garbage between members", Concat({Member("A", 4), Bytes{'x', 'y'}, Member("B", 1)}),
       WalkStatus::kDamaged, "no member header where one should start", 33, "A"},
      {"no end marker", Member("A", 4), WalkStatus::kDamaged, "archive ends without its end marker",
       33, "A"},
      {"unknown method listed", Concat({Member("U", 2, 77), EndMarker()}), WalkStatus::kComplete,
       "", 0, "U"},
      {"information items skipped",
       Concat({Member("A", 1), Header({.method = 20, .name = "ABCDEFGHIJKLM", .compressedSize = 3}),
               Bytes(3, 0), Member("B", 1), EndMarker()}),
       WalkStatus::kComplete, "", 0, "A B"},
      {"stray end of subdirectory", Concat({Member("A", 1), EndMarker(31)}), WalkStatus::kDamaged,
       "end of a subdirectory outside any subdirectory", 30, "A"},
      {"subdirectory members listed",
       Concat({Member("A", 1), Nested(1, Concat({Member("B", 2), Member("C", 0)})), Member("E", 1),
               EndMarker()}),
       WalkStatus::kComplete, "", 0, "A B C E"},
      {"subdirectory ended by a plain end marker",
       Concat({Header({.method = 30, .name = "D", .compressedSize = 31}), Member("B", 0),
               EndMarker(), Member("E", 0), EndMarker()}),
       WalkStatus::kComplete, "", 0, "B E"},
      {"subdirectory without its end marker",
       Concat({Header({.method = 30, .name = "D", .compressedSize = 29}), Member("B", 0),
               Member("E", 0), EndMarker()}),
       WalkStatus::kDamaged, "subdirectory ends without its end marker", 58, "B"},
      {"member larger than its subdirectory",
       Concat({Header({.method = 30, .name = "D", .compressedSize = 31}),
               Header({.name = "B", .compressedSize = 10}), EndMarker(31), Bytes(10, 0),
               EndMarker()}),
       WalkStatus::kDamaged, "compressed size runs past the end of its subdirectory", 29, ""},
  };
}

TEST(ArcReader, WalksHeadersAndReportsWhereTheDamageIs) {
  std::vector<testing::DamageCase> cases;
  for (const WalkCase& c : WalkCases()) {
    cases.push_back({c.what, c.bytes, c.status, c.names, std::string(c.damage), c.damageOffset});
  }
  const Bytes whole = Concat({Member("A", 4), Member("B", 1), EndMarker()});
  // Member A takes 29 + 4 bytes, so the headers to be cut start at 0 and 33; the names pair up
  // with these offsets.
  for (testing::DamageCase& c : testing::CutInEveryHeader(whole, {0, 33}, {"A", "B"})) {
    cases.push_back(std::move(c));
  }
  testing::ExpectDamageCases(WalkArc, cases);
}

// The field values differ from each other and from their own byte-swapped forms, so a wrong offset
// or byte order shows up. The first name is built with an explicit length of 11, since a plain
// literal would stop at its NUL and lose the XY behind it.
TEST(ArcReader, TakesEveryFieldOfAHeader) {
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
  MemoryByteSource source(bytes);
  CollectingSink sink;
  ASSERT_EQ(WalkArc(source, sink).status, WalkStatus::kComplete);
  ASSERT_EQ(sink.members.size(), 2u);
  const ArchiveMember& first = sink.members[0];
  EXPECT_EQ(first.Name(), "SOME.TXT");  // the bytes after the NUL are not part of it
  EXPECT_EQ(first.method, 8);
  EXPECT_EQ(first.compressedSize, 3u);
  EXPECT_EQ(first.originalSize, 0x01020304u);
  EXPECT_EQ(first.date, 0x1234);
  EXPECT_EQ(first.time, 0xABCD);
  EXPECT_EQ(first.crc, 0xBEEF);
  EXPECT_EQ(first.headerOffset, 0u);
  // Method 1 has the short header and no original size of its own.
  const ArchiveMember& old = sink.members[1];
  EXPECT_EQ(old.Name(), "OLD.COM");
  // The first member takes 29 header bytes and 3 of data.
  EXPECT_EQ(old.headerOffset, 32u);
  // ParseHeader copies the compressed size here, because the four bytes after a short header
  // already belong to the data.
  EXPECT_EQ(old.originalSize, 2u);
  // Where a decoder finds the data, and what the collection's database keeps.
  EXPECT_EQ(sink.storedNames[0], "SOME.TXT");
  EXPECT_EQ(first.methodName, "Crunched");
  // The walker assigns neither crcWidth nor attributes, so this and the attributes check below pin
  // the defaults of ArchiveMember.
  EXPECT_EQ(first.crcWidth, CrcWidth::k16);
  EXPECT_EQ(first.dataOffset, 29u);
  EXPECT_EQ(first.attributes, 0u);
  EXPECT_EQ(sink.storedNames[1], "OLD.COM");
  EXPECT_EQ(old.methodName, "Stored");
  EXPECT_EQ(old.dataOffset, 32u + 25u);
}

// A file that shrinks between fstat and pread looks like this.
class VanishingSource : public ByteSource {
 public:
  std::uint64_t Size() const override { return 100; }
  bool ReadAt(std::uint64_t, std::span<std::uint8_t>) override { return false; }
};

// Both attempts of Fetch fail here, first the window of 100 bytes and then the 29 header bytes
// alone, and only then does the walk report a read error.
TEST(ArcReader, ReportsBytesThatCannotBeRead) {
  VanishingSource source;
  CollectingSink sink;
  const ArchiveWalkResult result = WalkArc(source, sink);
  EXPECT_EQ(result.status, WalkStatus::kDamaged);
  EXPECT_EQ(result.damage, "the file could not be read");
  EXPECT_EQ(result.damageOffset, 0u);
}

// Archive bytes in memory that keeps a log of the reads asked of it, and
// fails every read that touches the byte at `badOffset`, as a bad sector
// would.
class LoggingSource : public ByteSource {
 public:
  // The default badOffset lies beyond any read these tests make, so nothing fails. HeldAt is left
  // alone on purpose of the log: bytes handed out through it would reach the walker without a
  // ReadAt and never be counted.
  explicit LoggingSource(const Bytes& bytes, std::uint64_t badOffset = ~0ull)
      : bytes_(bytes), badOffset_(badOffset) {}
  std::uint64_t Size() const override { return bytes_.size(); }
  bool ReadAt(std::uint64_t offset, std::span<std::uint8_t> buffer) override {
    // Logged before the check, so failed reads count as well.
    reads.push_back({offset, buffer.size()});
    // The first comparison keeps the unsigned difference from wrapping. With badOffset 5, a read
    // of 29 bytes at 0 fails, while one at 29 goes through.
    if (badOffset_ >= offset && badOffset_ - offset < buffer.size()) return false;
    MemoryByteSource memory(bytes_);
    return memory.ReadAt(offset, buffer);
  }

  struct Read {
    std::uint64_t offset;
    std::size_t length;
  };
  std::vector<Read> reads;

  std::uint64_t BytesRead() const {
    std::uint64_t total = 0;
    for (const Read& read : reads) total += read.length;
    return total;
  }

 private:
  // Only a reference, so the archive has to outlive the source.
  const Bytes& bytes_;
  std::uint64_t badOffset_;
};

// Members whose data sizes cycle through `sizes`, then the end marker.
Bytes ArchiveOf(std::size_t members, std::initializer_list<std::uint32_t> sizes) {
  Bytes bytes;
  for (std::size_t i = 0; i < members; ++i) {
    // An initializer_list has no index operator, hence begin(). The list must not be empty, or the
    // remainder would divide by zero.
    Append(bytes, Member("M" + std::to_string(i), sizes.begin()[i % sizes.size()]));
  }
  Append(bytes, EndMarker());
  return bytes;
}

TEST(ArcReader, ReadsASmallArchiveInOneRead) {
  const Bytes bytes = ArchiveOf(3, {10, 200, 0});
  LoggingSource source(bytes);
  CollectingSink sink;
  EXPECT_EQ(WalkArc(source, sink).status, WalkStatus::kComplete);
  EXPECT_EQ(sink.Names(), "M0 M1 M2");
  ASSERT_EQ(source.reads.size(), 1u);
  // The archive is far smaller than a window, so the read is clipped to the file: 3 * 29 header
  // bytes, 210 of data and 2 for the end marker make 299.
  EXPECT_EQ(source.reads[0].length, bytes.size());
}

TEST(ArcReader, ReadsALargeArchiveWindowByWindow) {
  // About 600 KiB of members small and odd-sized, so that headers and the
  // end marker fall across the window's edges.
  const Bytes bytes = ArchiveOf(12000, {0, 7, 97, 13});
  LoggingSource source(bytes);
  CollectingSink sink;
  EXPECT_EQ(WalkArc(source, sink).status, WalkStatus::kComplete);
  ASSERT_EQ(sink.members.size(), 12000u);
  std::uint64_t offset = 0;
  for (std::size_t i = 0; i < sink.members.size(); ++i) {
    ASSERT_EQ(sink.members[i].headerOffset, offset) << i;
    ASSERT_EQ(sink.members[i].Name(), "M" + std::to_string(i));
    // 29 holds for each member because none here uses method 1.
    offset += 29 + sink.members[i].compressedSize;
  }
  for (const LoggingSource::Read& read : source.reads) EXPECT_LE(read.length, 64u * 1024);
  // Each window starts at a header and holds all but the tail of the last.
  EXPECT_LE(source.reads.size(), bytes.size() / (64 * 1024 - 256) + 1);
}

TEST(ArcReader, LeavesASubdirectoryThatEndsInALaterWindow) {
  // Short (method 1) and long headers inside a subdirectory of about
  // 300 KiB, then a member after it.
  Bytes inner;
  for (int i = 0; i < 5000; ++i) {
    // Even members get method 1 and a 25-byte header, odd ones method 8 and 29 bytes, so a walker
    // that assumed one size would lose its place at once.
    Append(inner, Member("S" + std::to_string(i), static_cast<std::uint32_t>(i % 61),
                         static_cast<std::uint8_t>(i % 2 == 0 ? 1 : 8)));
  }
  const Bytes bytes = Concat({Member("FIRST", 3), Nested(1, inner), Member("TOP", 9), EndMarker()});
  LoggingSource source(bytes);
  CollectingSink sink;
  EXPECT_EQ(WalkArc(source, sink).status, WalkStatus::kComplete);
  ASSERT_EQ(sink.members.size(), 5002u);
  EXPECT_EQ(sink.members[1].Name(), "S0");
  EXPECT_EQ(sink.members[1].depth, 1u);
  EXPECT_EQ(sink.members[5000].Name(), "S4999");
  EXPECT_EQ(sink.members[5001].Name(), "TOP");
  EXPECT_EQ(sink.members[5001].depth, 0u);
  // Counted back from the end: 2 bytes of end marker, 9 of data and the 29-byte header of TOP.
  EXPECT_EQ(sink.members[5001].headerOffset, bytes.size() - 2 - 29 - 9);
  // More than four reads show that the subdirectory's end was not in the window that brought its
  // header.
  EXPECT_GT(source.reads.size(), 4u);
}

TEST(ArcReader, ReachesFarHeadersWithoutReadingTheDataBetween) {
  // Far above kFarApart, which is 16 KiB, so after the first member the walker stops asking for
  // windows.
  const std::uint32_t large = 3 * 1024 * 1024;
  const Bytes bytes = ArchiveOf(4, {large});
  LoggingSource source(bytes);
  CollectingSink sink;
  EXPECT_EQ(WalkArc(source, sink).status, WalkStatus::kComplete);
  EXPECT_EQ(sink.Names(), "M0 M1 M2 M3");
  // The first window, then the headers one by one.
  EXPECT_LE(source.BytesRead(), 64u * 1024 + 4 * 29);
}

TEST(ArcReader, AnUnreadableByteMattersOnlyInAHeader) {
  const Bytes bytes = ArchiveOf(4000, {40});  // 276,002 bytes
  const std::uint64_t header1000 = 1000 * (29 + 40);
  struct Case {
    const char* what;
    std::uint64_t badOffset;
    WalkStatus status;
    std::uint64_t damageOffset;
    std::size_t members;
  };
  // Each member spans 69 bytes, so header 1000 is at 69,000. With the bad byte at 69,032, the
  // windows asked for from header 950 (65,550) to header 1000 fail, and each of those headers is
  // read alone; from header 1001 on windows work again. With the bad byte at 69,020, header 1000
  // fails even alone, after members 0 to 999 were delivered.
  const Case cases[] = {
      {"in member data", header1000 + 29 + 3, WalkStatus::kComplete, 0, 4000},
      {"in the first header", 5, WalkStatus::kDamaged, 0, 0},
      {"in a header", header1000 + 20, WalkStatus::kDamaged, header1000, 1000},
      {"in the end marker", bytes.size() - 1, WalkStatus::kDamaged, bytes.size() - 2, 4000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LoggingSource source(bytes, c.badOffset);
    CollectingSink sink;
    const ArchiveWalkResult result = WalkArc(source, sink);
    EXPECT_EQ(result.status, c.status);
    if (c.status == WalkStatus::kDamaged) {
      EXPECT_EQ(result.damage, "the file could not be read");
      EXPECT_EQ(result.damageOffset, c.damageOffset);
    }
    EXPECT_EQ(sink.members.size(), c.members);
  }
}

TEST(ArcReader, FollowsDeepNestingWithoutRecursion) {
  const Bytes bytes =
      Concat({Nested(200, Member("DEEP.TXT", 1)), Member("TOP.TXT", 0), EndMarker()});
  MemoryByteSource source(bytes);
  CollectingSink sink;
  EXPECT_EQ(WalkArc(source, sink).status, WalkStatus::kComplete);
  ASSERT_EQ(sink.Names(), "DEEP.TXT TOP.TXT");
  // The depth is the number of open ends the walker holds, one for each directory header entered.
  EXPECT_EQ(sink.members[0].depth, 200u);
  // Each end marker closes one level, so all 200 must be closed before TOP.TXT is met.
  EXPECT_EQ(sink.members[1].depth, 0u);
}

TEST(ArcReader, RefusesNestingBeyondItsLimit) {
  const Bytes bytes = Concat({Nested(kMaxArcNesting + 1, Member("DEEP.TXT", 1)), EndMarker()});
  MemoryByteSource source(bytes);
  CollectingSink sink;
  const ArchiveWalkResult result = WalkArc(source, sink);
  EXPECT_EQ(result.damage, "subdirectories nested too deep");
  // The first 4096 directory headers are entered, each directly followed by the next, so the
  // refused one starts at 29 * 4096 = 118,784.
  EXPECT_EQ(result.damageOffset, 29u * kMaxArcNesting);
  // The only member lies inside the refused level and is never reached.
  EXPECT_EQ(sink.Names(), "");
}

}  // namespace
}  // namespace mirnovet
