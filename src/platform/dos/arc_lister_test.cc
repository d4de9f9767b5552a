/*
 * Checks WriteArcListing against archives built byte by byte, stored fixtures and a set made by
 * the arj tool, comparing the text it appends and the result it returns. Test files go into a
 * directory that lives as long as the test and are read back through the host file system; one
 * test uses a file system in memory to count reads. Where entry lines are wanted, the text goes
 * through Lines and then Entries, which check line ends, markers and columns on the way. The
 * expected texts share kHead, kMarker and kLineA, so a change of the listing's layout must be made
 * there and in the lines spelled out in full.
 */
#include "platform/dos/arc_lister.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/files/host_file_system.h"
#include "support/arc_bytes.h"
#include "support/crlf_lines.h"
#include "support/memory_file_system.h"
#include "support/other_archive_bytes.h"
#include "support/run_command.h"
#include "support/temp_tree.h"

namespace mirnovet {
namespace {

using testing::Append;
using testing::Bytes;
using testing::EndMarker;
using testing::Header;
using testing::Member;
using testing::Nested;

// The closing slash matters: fixture names are appended to this directly.
const std::string kFixtures = std::string(MIRNOVET_SOURCE_DIR) + "/tests/fixtures/arc/";

// A directory of its own for one test. Files written into it under the same name replace each
// other, which the loops over cases rely on when they reuse T.ARC.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "arclister.XXXXXX").string();
    // mkdtemp writes the chosen name over the X's in place, so it needs a mutable buffer, and
    // path_ may be set from it only afterwards. A constructor cannot use gtest's ASSERT macros,
    // hence the abort.
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    path_ = pattern;
  }
  // Removes the tree recursively, so the FIFOs and directories that tests make inside go with it.
  ~TempDir() { std::filesystem::remove_all(path_); }
  std::string File(const std::string& name, const Bytes& bytes) const {
    const std::string path = (path_ / name).string();
    // The stream is a temporary: it is flushed and closed at the end of this statement, before the
    // caller gets the path and reads the file. Binary mode keeps the bytes as given.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return path;
  }
  // Only forms the name and creates nothing, so it serves for mkfifo and mkdir as well as for a
  // file that must be missing.
  std::string Path(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

// The listing with the default formats, so the file is read as an ARC archive whatever its name or
// content. The default shown name is the one in kHead; a test that passes another cannot compare
// against kHead.
std::string Listing(const std::string& hostPath, std::string_view shownName = "A:\\T.ARC") {
  std::string out;
  WriteArcListing(HostFileSystem(), hostPath, shownName, out);
  return out;
}

// Splits at CR LF; a bare CR or LF anywhere would be a broken line.
std::vector<std::string> Lines(const std::string& listing) {
  std::vector<std::string> lines = testing::CrLfLines(listing);
  for (const std::string& line : lines) {
    EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << line;
  }
  return lines;
}

// Columns count from 1 and both ends are included: 13 to 21 is substr(12, 9). A line shorter than
// first - 1 makes substr throw, so check the length before calling this.
std::string Column(const std::string& line, std::size_t first, std::size_t last) {
  return line.substr(first - 1, last - first + 1);
}

// A right-aligned number: blanks, an optional '-', digits, an optional unit.
bool IsNumberField(std::string_view text) {
  // For a field of blanks alone the search gives npos; the cap at the size then empties the text,
  // and the last line refuses it.
  text.remove_prefix(std::min(text.find_first_not_of(' '), text.size()));
  if (text.starts_with('-')) text.remove_prefix(1);
  // One unit letter may close the number, as in "4194303k" or "-4k". At least one digit must
  // remain, so "k" or "-" alone is no number.
  if (!text.empty() && std::string_view("kMGTPE").find(text.back()) != std::string_view::npos) {
    text.remove_suffix(1);
  }
  return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// `shape` holds '9' for a decimal digit, 'X' for an upper-case hex digit and
// literal characters otherwise.
bool HasShape(std::string_view text, std::string_view shape) {
  // Equal lengths are checked first, so that shape[i] below stays in range for each i.
  if (text.size() != shape.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const bool ok = shape[i] == '9'   ? c >= '0' && c <= '9'
                    : shape[i] == 'X' ? (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')
                                      : c == shape[i];
    if (!ok) return false;
  }
  return true;
}

// The field is 12 wide, two blanks and then the name padded on the right, and must match exactly.
// Method names of other formats, such as "-lh0-", are not in the list, so Entries suits ARC
// listings only.
bool IsMethodField(const std::string& text) {
  for (const char* name : {"Stored", "Packed", "Squeezed", "Crunched", "Squashed", "Crushed",
                           "Distilled", "Unknown"}) {
    std::string field = std::string("  ") + name;
    field.resize(12, ' ');
    if (text == field) return true;
  }
  return false;
}

// Every column of a 74-character entry line holds what it should.
bool HoldsItsColumns(const std::string& line) {
  // The name may hold blanks but no control byte and no DEL. The cast to unsigned char keeps bytes
  // from 128 up from turning negative and failing the test. The line must already be known to be
  // 74 long.
  for (std::size_t i = 0; i < 12; ++i) {
    const auto byte = static_cast<unsigned char>(line[i]);
    if (byte < 32 || byte == 127) return false;
  }
  // The ranges join without a gap from 13 to 74, so a value that outgrows its field and pushes the
  // rest to the right fails at least one of these checks.
  return IsNumberField(Column(line, 13, 21)) && IsMethodField(Column(line, 22, 33)) &&
         IsNumberField(Column(line, 34, 40)) && Column(line, 41, 43) == "   " &&
         IsNumberField(Column(line, 44, 47)) && Column(line, 48, 50) == "%  " &&
         HasShape(Column(line, 51, 60), "99-99-99  ") &&
         HasShape(Column(line, 61, 74), "99:99:99  XXXX");
}

// A start marker needs eight dashes, an end marker just four, so a start marker also passes IsEnd.
// Entries has to step over the start line before it looks for the end.
bool IsStart(const std::string& line) {
  return line.starts_with("--------");
}
bool IsEnd(const std::string& line) {
  return line.starts_with("----");
}

// The entry lines as the catalogue reader finds them: after the first start
// marker, up to the first end marker. Checks on the way that no header line
// could be taken for a marker and that every entry keeps its columns.
std::vector<std::string> Entries(const std::vector<std::string>& lines) {
  std::size_t i = 0;
  while (i < lines.size() && !IsStart(lines[i])) {
    // Catches a header line of four to seven dashes at its start, which is not a start marker but
    // would pass for an end.
    EXPECT_FALSE(IsEnd(lines[i])) << "header line looks like a marker: " << lines[i];
    ++i;
  }
  std::vector<std::string> entries;
  // The first ++i steps over the start marker. In a listing without one, i is already at the end,
  // the loop does not run and the result is empty.
  for (++i; i < lines.size() && !IsEnd(lines[i]); ++i) {
    const std::string& line = lines[i];
    EXPECT_EQ(line.size(), 74u) << line;
    // gtest's ASSERT macros need a function returning void, so a line of the wrong length is
    // reported and then skipped, before Column could read past its end.
    if (line.size() != 74) continue;
    EXPECT_TRUE(HoldsItsColumns(line)) << line;
    entries.push_back(line);
  }
  return entries;
}

std::string Trim(std::string text) {
  // For blanks alone the search gives npos and the whole text goes; the next line then computes
  // npos + 1, which is 0, and erases nothing from an empty string.
  text.erase(0, text.find_first_not_of(' '));
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// All that comes before the first entry when the shown name is A:\T.ARC. It ends with the start
// marker, which is the same line as kMarker, the end marker.
constexpr const char* kHead =
    "Archive:  A:\\T.ARC\r\n"
    "\r\n"
    "Name           Length  Method       Size   Saved  Date      Time      CRC\r\n"
    "------------ --------  ---------- ------   ----   --------  --------  ----\r\n";
constexpr const char* kMarker =
    "------------ --------  ---------- ------   ----   --------  --------  ----\r\n";
// The line of Member("A.TXT", 4): 4 bytes packed and a length of 8 give 50% saved. It carries its
// own CR LF, so it joins onto kHead and kMarker without more.
constexpr const char* kLineA =
    "A.TXT               8  Stored          4     50%  03-05-91  14:07:22  1234\r\n";

TEST(ArcLister, ListsARealArchiveInFixedColumns) {
  // The saved column is 100 less the packed share rounded down: for repeat.txt 591 of 2311 is
  // 25.6%, so 100 - 25 gives 75%. The total is worked out from the sums, not from the column: 827
  // of 2986 is 27.7%, giving 73%. An empty member shows 0%.
  EXPECT_EQ(Listing(kFixtures + "TEXTS.ARC", "A:\\TEXTS.ARC"),
            "Archive:  A:\\TEXTS.ARC\r\n"
            "\r\n"
            "Name           Length  Method       Size   Saved  Date      Time      CRC\r\n"
            "------------ --------  ---------- ------   ----   --------  --------  ----\r\n"
            "empty.txt           0  Stored          0      0%  03-05-91  14:07:22  0000\r\n"
            "repeat.txt       2311  Crunched      591     75%  03-05-91  14:07:22  736C\r\n"
            "runs.txt           69  Packed          4     95%  03-05-91  14:07:22  8B6F\r\n"
            "skew.txt          601  Squeezed      227     63%  03-05-91  14:07:22  DC6E\r\n"
            "tiny.txt            5  Stored          5      0%  03-05-91  14:07:22  BC31\r\n"
            "------------ --------  ---------- ------   ----   --------  --------  ----\r\n"
            "Total      5     2986                827     73%\r\n");
}

// nomarch -lvU prints "NAME<tab>M (Method)<tab>  packed  original  YYYY-MM-DD HH:MM  CRC".
TEST(ArcLister, AgreesWithNomarchOnEveryFixture) {
  // The tool is optional: without it on the path the test is skipped, not failed.
  if (std::system("command -v nomarch >/dev/null 2>&1") != 0) GTEST_SKIP() << "no nomarch";
  for (const char* fixture : {"TEXTS.ARC", "SQUASH.ARC", "EDGES.ARC"}) {
    SCOPED_TRACE(fixture);
    // Lines are matched by position below, so both listers must give the members in the same order
    // and number.
    const std::vector<std::string> ours = Entries(Lines(Listing(kFixtures + fixture)));
    FILE* pipe = ::popen(("nomarch -lvU '" + kFixtures + fixture + "'").c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::vector<std::string> theirs;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) theirs.emplace_back(buffer);
    ::pclose(pipe);
    ASSERT_EQ(ours.size(), theirs.size());
    for (std::size_t i = 0; i < ours.size(); ++i) {
      const std::string& line = theirs[i];
      const std::size_t tab = line.find('\t');
      unsigned long long packed = 0, original = 0;
      int year = 0, month = 0, day = 0, hour = 0, minute = 0;
      char crc[5] = {};
      // Scanning starts at the second tab, past the name and the method in brackets, whose words
      // would stop the number conversions. The width in %4s leaves room in crc[5] for the closing
      // NUL.
      ASSERT_EQ(std::sscanf(line.c_str() + line.find('\t', tab + 1), "%llu %llu %d-%d-%d %d:%d %4s",
                            &packed, &original, &year, &month, &day, &hour, &minute, crc),
                8)
          << line;
      char date[16], time[16];
      // Turns the tool's year-month-day into the listing's order with a two-digit year: 1991-03-05
      // becomes 03-05-91.
      std::snprintf(date, sizeof date, "%02d-%02d-%02d", month % 100, day % 100, year % 100);
      std::snprintf(time, sizeof time, "%02d:%02d", hour % 100, minute % 100);
      EXPECT_EQ(Trim(Column(ours[i], 1, 12)), Trim(line.substr(0, tab)));
      EXPECT_EQ(Trim(Column(ours[i], 13, 21)), std::to_string(original));
      EXPECT_EQ(Trim(Column(ours[i], 34, 40)), std::to_string(packed));
      EXPECT_EQ(Column(ours[i], 51, 58), date);
      // Hours and minutes only, columns 61 to 65: the other tool prints no seconds to compare
      // with.
      EXPECT_EQ(Column(ours[i], 61, 65), time);
      EXPECT_EQ(Column(ours[i], 71, 74), crc);
    }
  }
}

// The entries bring their own line ends, as kLineA does; the damage line has none and the test
// adds it.
struct DamageCase {
  const char* what;
  Bytes bytes;
  std::string entries;  // the expected entry lines
  std::string damage;   // the expected line after the end marker
};

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes bytes;
  for (const Bytes& part : parts) Append(bytes, part);
  return bytes;
}

TEST(ArcLister, ListsWhatComesBeforeTheDamageAndSaysWhereItIs) {
  // An ARC header with a length field takes 29 bytes, so 20 bytes end inside it.
  Bytes cutHeader = Member("B", 3);
  cutHeader.resize(20);
  // Member("A.TXT", 4) takes 29 + 4 = 33 bytes, so what follows it starts at byte 33, and damage
  // is reported where the bad header starts, not where reading stopped. In the last case the
  // subdirectory's data starts at 29 and its 33 bytes are just the member, so it ends at 62 with
  // the end marker outside it. For the size 0xFFFFFFFF, a 32-bit sum with the data's start at 62
  // would wrap to 61, a place inside the file; the check must not be fooled by that.
  const std::vector<DamageCase> cases = {
      {"single marker byte",
       {0x1A},
       "",
       "Archive damaged at byte 0: header cut short by the end of the file"},
      {"truncated header", Concat({Member("A.TXT", 4), cutHeader}), kLineA,
       "Archive damaged at byte 33: header cut short by the end of the file"},
      {"truncated data", Concat({Member("A.TXT", 4), Header({.compressedSize = 9}), Bytes(8, 0)}),
       kLineA, "Archive damaged at byte 33: compressed size runs past the end of the file"},
      {"size 0xFFFFFFFF",
       Concat({Member("A.TXT", 4), Header({.compressedSize = 0xFFFFFFFF}), EndMarker()}), kLineA,
       "Archive damaged at byte 33: compressed size runs past the end of the file"},
      {"name without NUL", Concat({Member("A.TXT", 4), Header({.name = "NAMEWITHOUT.NUL"})}),
       kLineA, "Archive damaged at byte 33: member name without NUL"},
      {"garbage between members", Concat({Member("A.TXT", 4), Bytes(5, 'x'), Member("B", 1)}),
       kLineA, "Archive damaged at byte 33: no member header where one should start"},
      {"subdirectory cut short",
       Concat({Header({.method = 30, .name = "SUB", .compressedSize = 33}), Member("A.TXT", 4),
               EndMarker()}),
       kLineA, "Archive damaged at byte 62: subdirectory ends without its end marker"},
  };
  TempDir dir;
  for (const DamageCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string listing = Listing(dir.File("T.ARC", c.bytes));
    const std::vector<std::string> lines = Lines(listing);
    // Called for the checks inside it; the entries themselves are compared as text below.
    Entries(lines);
    // Compared by its beginning, since the totals line follows the damage.
    EXPECT_TRUE(listing.starts_with(std::string(kHead) + c.entries + kMarker + c.damage + "\r\n"))
        << listing;
  }
}

TEST(ArcLister, KeepsColumnsForOddHeaders) {
  // The name with control bytes is written as two literals because "\x01B" would be read as one
  // hex escape; each such byte is listed as '?'. Method 1 is the old header without a length
  // field, so OLD.COM shows its packed size, 2, as its length.
  const Bytes bytes = Concat({
      Header({.method = 8,
              .name = "ABCDEFGH.TXT",
              .compressedSize = 0,
              .date = 0xFFFF,  // month 15, day 31, year 2107
              .time = 0xFFFF,  // 31:63:62
              .crc = 0xBEEF,
              .originalSize = 0xFFFFFFFF}),
      Header({.method = 77,
              .name = "A\x01"
                      "B\x7F.TXT",
              .compressedSize = 0,
              .originalSize = 5}),
      Header({.method = 1, .name = "OLD.COM", .compressedSize = 2, .date = 0, .time = 0}),
      Bytes(2, 0),
      Header({.method = 4, .name = "GROWN", .compressedSize = 50, .originalSize = 1}),
      Bytes(50, 0),
      EndMarker(),
  });
  TempDir dir;
  const std::string listing = Listing(dir.File("T.ARC", bytes));
  EXPECT_EQ(Entries(Lines(listing)).size(), 4u);
  // Numbers too wide for their column are divided down and get a unit: 4294967295 has ten digits
  // for nine columns and becomes 4194303k. GROWN holds 50 bytes for 1, so 100 - 5000 = -4900,
  // shown as -4k. The lengths add up to 4294967303, past 32 bits, which makes the total 4194304k;
  // a 32-bit sum would have wrapped to 7.
  EXPECT_EQ(listing,
            std::string(kHead) +
                "ABCDEFGH.TXT 4194303k  Crunched        0    100%  15-31-07  31:63:62  BEEF\r\n"
                "A?B?.TXT            5  Unknown         0    100%  03-05-91  14:07:22  1234\r\n"
                "OLD.COM             2  Stored          2      0%  00-00-80  00:00:00  1234\r\n"
                "GROWN               1  Squeezed       50    -4k%  03-05-91  14:07:22  1234\r\n" +
                kMarker + "Total      4 4194304k                 52    100%\r\n");
}

TEST(ArcLister, ListsMembersOfNestedSubdirectories) {
  const Bytes bytes = Concat({Nested(200, Member("A.TXT", 4)), EndMarker()});
  TempDir dir;
  // The subdirectories' own headers give no line and are not counted: the total is one member,
  // with the sizes of A.TXT alone.
  EXPECT_EQ(Listing(dir.File("T.ARC", bytes)),
            std::string(kHead) + kLineA + kMarker +
                "Total      1        8                  4     50%\r\n");
}

TEST(ArcLister, RefusesWhatIsNoArchiveWithOneLine) {
  TempDir dir;
  // Opening a FIFO for reading normally waits for a writer, and there is none here, so a lister
  // that opened it that way would hang this test rather than fail it.
  ASSERT_EQ(::mkfifo(dir.Path("PIPE.ARC").c_str(), 0600), 0);
  ASSERT_EQ(::mkdir(dir.Path("DIR.ARC").c_str(), 0700), 0);
  // The ZIP case has an ARC mark, 0x1A, at byte 4: it must not count there, since the first byte
  // is not one. The reason for the missing file is the system's own text.
  const struct {
    std::string path;
    std::string line;
  } cases[] = {
      {dir.File("EMPTY.ARC", {}), "Cannot list A:\\T.ARC: the file is empty, not an ARC archive"},
      {dir.File("ZIP.ARC", {'P', 'K', 3, 4, 0x1A, 0}), "Cannot list A:\\T.ARC: not an ARC archive"},
      {dir.Path("PIPE.ARC"), "Cannot list A:\\T.ARC: it is a FIFO, not an archive"},
      {dir.Path("DIR.ARC"), "Cannot list A:\\T.ARC: it is a directory, not an archive"},
      {"/dev/null", "Cannot list A:\\T.ARC: it is a device, not an archive"},
      {dir.Path("NONE.ARC"), "Cannot list A:\\T.ARC: No such file or directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(Listing(c.path), c.line + "\r\n");
  }
}

TEST(ArcLister, AppendsToWhatIsThereAndKeepsTheShownNameOnOneLine) {
  TempDir dir;
  std::string out = "before\r\n";
  // For a file starting with 'x' the header is appended and then taken back, which must cut no
  // further than where this call began. The CR and LF in the shown name become '?', so the refusal
  // stays on one line.
  WriteArcListing(HostFileSystem(), dir.File("T.ARC", {'x'}), "A:\\\r\nX.ARC", out);
  EXPECT_EQ(out, "before\r\nCannot list A:\\??X.ARC: not an ARC archive\r\n");
  out = "before\r\n";
  // A shown name of dashes cannot pass for a marker, because "Archive:  " stands before it on the
  // line. An end marker alone is a valid archive of no members, unlike an empty file.
  WriteArcListing(HostFileSystem(), dir.File("T.ARC", EndMarker()), "--------\n", out);
  EXPECT_EQ(out,
            "before\r\nArchive:  --------?\r\n\r\n"
            "Name           Length  Method       Size   Saved  Date      Time      CRC\r\n" +
                std::string(kMarker) + kMarker +
                "Total      0        0                  0      0%\r\n");
}

// The same as Listing, but with the formats chosen by the caller, and with no known kind and no
// spill.
std::string ListingOf(const std::string& hostPath, ArchiveFormats formats,
                      std::string_view shownName = "A:\\T.ARC") {
  std::string out;
  WriteArcListing(HostFileSystem(), hostPath, shownName, out, std::nullopt, nullptr, formats);
  return out;
}

TEST(ArcLister, WithOtherFormatsReadsEachArchiveByItsContent) {
  // The extensions disagree with the contents on purpose, so a choice made by name would fail.
  // Long names are cut to eight and three characters in upper case, and a ZIP member loses its
  // directory. ZIP's eight-digit CRC makes that line longer than 74, so Entries is not used here.
  TempDir dir;
  testing::LzhFields lzh;
  lzh.name = "long_filename.text";
  lzh.data = {'l', 'z', 'h'};
  testing::ZooFields zoo;
  zoo.name = "zoo.txt";
  zoo.data = {'z'};
  const Bytes zip = testing::ZipArchive({testing::ZipMember("dir/readme.txt", {'h', 'i'})});
  const struct {
    std::string path;
    std::string member;  // the member line
  } cases[] = {
      {dir.File("ZIP.ARC", zip),
       "README.TXT          2  Stored          2      0%  03-05-91  14:07:22  D8932AAC"},
      {dir.File("LZH.ZIP", testing::LzhArchive({lzh})),
       "LONG_FIL.TEX        3  -lh0-           3      0%  03-05-91  14:07:22  93E2"},
      {dir.File("ZOO.ARJ", testing::ZooArchive({zoo})),
       "ZOO.TXT             1  Stored          1      0%  03-05-91  14:07:22  E381"},
      {dir.File("ARC.ZIP", Concat({Member("A.TXT", 4), EndMarker()})), kLineA},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const std::vector<std::string> lines = Lines(ListingOf(c.path, ArchiveFormats::All()));
    // Four lines up to the start marker, then one member, the end marker and the totals make
    // seven.
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[3] + "\r\n", kMarker);
    // kLineA ends in CR LF and the other expected lines do not, so the line end is added for that
    // case alone.
    EXPECT_EQ(lines[4] + (c.member == kLineA ? "\r\n" : ""), c.member);
    EXPECT_EQ(lines[5] + "\r\n", kMarker);
    EXPECT_TRUE(lines[6].starts_with("Total      1")) << lines[6];
    // Without other formats only an ARC archive is read, as always.
    if (c.member != kLineA) {
      EXPECT_EQ(ListingOf(c.path, ArchiveFormats()),
                "Cannot list A:\\T.ARC: not an ARC archive\r\n");
    }
  }
}

TEST(ArcLister, WithOtherFormatsListsEveryArcFixtureByteForByte) {
  for (const char* name : {"TEXTS.ARC", "SQUASH.ARC", "EDGES.ARC"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(ListingOf(kFixtures + name, ArchiveFormats::All()), Listing(kFixtures + name));
  }
}

TEST(ArcLister, WithOtherFormatsSaysWhereAnArchiveIsDamagedOrWhyItIsNone) {
  TempDir dir;
  const Bytes zip = testing::ZipArchive({testing::ZipMember("ONE.TXT", Bytes(40, 'x')),
                                         testing::ZipMember("TWO.TXT", Bytes(40, 'y'))});
  // The first ZIP member takes 30 bytes of header, 7 of name and 40 of data, so the second header
  // starts at byte 77. A cut at 90 leaves 13 of its 30 bytes.
  const std::string cut = dir.File("CUT.ZIP", Bytes(zip.begin(), zip.begin() + 90));
  const std::vector<std::string> lines = Lines(ListingOf(cut, ArchiveFormats::All()));
  ASSERT_EQ(lines.size(), 8u);
  EXPECT_TRUE(lines[4].starts_with("ONE.TXT ")) << lines[4];
  EXPECT_EQ(lines[5] + "\r\n", kMarker);
  EXPECT_EQ(lines[6], "Archive damaged at byte 77: header cut short");
  // With the formats left open, the empty file is called "not an archive", not "not an ARC
  // archive". TEXT.ZIP is first tried as an unmarked ZIP piece, with header and marker already
  // appended; the exact comparison shows that they were taken back.
  const struct {
    std::string path;
    std::string line;
  } refused[] = {
      {dir.File("EMPTY.ZIP", {}), "Cannot list A:\\T.ARC: the file is empty, not an archive"},
      {dir.File("TEXT.ZIP", {'h', 'e', 'l', 'l', 'o'}),
       "Cannot list A:\\T.ARC: not an ARC, ZIP, LZH, ARJ or ZOO archive"},
  };
  for (const auto& c : refused)
    EXPECT_EQ(ListingOf(c.path, ArchiveFormats::All()), c.line + "\r\n");
}

// What the listing's text says, its value says to the caller: a code, the
// words of the reason, the byte of the damage.
TEST(ArcLister, ReturnsWhatKeptTheListingFromBeingWhole) {
  TempDir dir;
  ASSERT_EQ(::mkfifo(dir.Path("PIPE.ARC").c_str(), 0600), 0);
  const Bytes zip = testing::ZipArchive({testing::ZipMember("ONE.TXT", Bytes(40, 'x')),
                                         testing::ZipMember("TWO.TXT", Bytes(40, 'y'))});
  // The detail is the bare reason, without "Cannot list" or "Archive damaged at byte" before it.
  // The offset stays 0 except for damage; 33 and 77 are the starts of the second headers, after 29
  // + 4 and 30 + 7 + 40 bytes.
  const struct {
    std::string path;
    ArchiveFormats formats;
    ListingProblem problem;
    std::string detail;
    std::uint64_t damageOffset;
  } cases[] = {
      {dir.File("GOOD.ARC", Concat({Member("A.TXT", 4), EndMarker()})),
       {},
       ListingProblem::kNone,
       "",
       0},
      {dir.Path("NONE.ARC"), {}, ListingProblem::kCannotOpen, "No such file or directory", 0},
      {dir.Path("PIPE.ARC"), {}, ListingProblem::kCannotOpen, "it is a FIFO, not an archive", 0},
      {dir.File("EMPTY.ARC", {}),
       {},
       ListingProblem::kNotAnArchive,
       "the file is empty, not an ARC archive",
       0},
      {dir.File("TEXT.ZIP", {'h', 'i'}), ArchiveFormats::All(), ListingProblem::kNotAnArchive,
       "not an ARC, ZIP, LZH, ARJ or ZOO archive", 0},
      {dir.File("CUT.ARC",
                Concat({Member("A.TXT", 4), Header({.compressedSize = 9}), Bytes(8, 0)})),
       {},
       ListingProblem::kDamaged,
       "compressed size runs past the end of the file",
       33},
      {dir.File("CUT.ZIP", Bytes(zip.begin(), zip.begin() + 90)), ArchiveFormats::All(),
       ListingProblem::kDamaged, "header cut short", 77},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    std::string out;
    const ListingResult result = WriteArcListing(HostFileSystem(), c.path, "A:\\T.ARC", out,
                                                 std::nullopt, nullptr, c.formats);
    EXPECT_EQ(result.problem, c.problem);
    EXPECT_EQ(result.detail, c.detail);
    EXPECT_EQ(result.damageOffset, c.damageOffset);
  }
}

}  // namespace
}  // namespace mirnovet

namespace mirnovet {
namespace {

// The first volume of an ARJ set alone, as on the first of a stack of
// floppies: its piece listed, a line saying whose it is, and no damage.
TEST(ArcLister, AVolumeWithoutItsFellowsSaysItIsPartOfASet) {
  testing::TempTree tree;
  // The data must not compress, or it would fit into one volume: 120000 bytes of noise need more
  // than two volumes of 50K. The fixed seed gives the same bytes on each run.
  std::string noise(120000, '\0');
  std::uint32_t state = 7;
  for (char& byte : noise) {
    state = state * 1103515245u + 12345u;
    // The top byte is taken because the low bits of such a generator repeat after a few steps; the
    // lowest just alternates.
    byte = static_cast<char>(state >> 24);
  }
  tree.WriteFile("BIG.BIN", noise);
  // With sh -c, the argument after the script becomes $0, so the path needs no quoting of its own.
  // rm fails when the pattern matches nothing, so exit status 0 also proves that there were
  // further volumes and that they are gone.
  const testing::CommandResult made = testing::RunCommand(
      {"sh", "-c", "cd \"$0\" && arj a -v50K -y SET.ARJ BIG.BIN && rm SET.A0*", tree.path()});
  ASSERT_EQ(made.exitStatus, 0) << made.output << made.error;
  std::string out;
  const ListingResult result =
      WriteArcListing(HostFileSystem(), tree.At("SET.ARJ"), "A:\\SET.ARJ", out, std::nullopt,
                      nullptr, ArchiveFormats::Of({ArchiveFormat::kArj}));
  EXPECT_EQ(result.problem, ListingProblem::kNone);
  EXPECT_NE(out.find("BIG.BIN"), std::string::npos) << out;
  // Searched together with the end marker, so the line must follow it directly.
  EXPECT_NE(out.find(std::string(kMarker) + std::string(kPartOfSet) + "\r\n"), std::string::npos)
      << out;
  EXPECT_EQ(out.find(kArchiveDamagedAt), std::string::npos) << out;
}

// Handed to whoever takes the members themselves, the listing keeps only
// its markers and what follows the end one.
TEST(ArcLister, MembersTakenThemselvesLeaveOnlyTheMarkersAndWhatFollows) {
  class Names final : public ArchiveMemberSink {
   public:
    void OnMember(const ArchiveMember& member) override {
      // The names are copied, so they can be compared after the walk has ended.
      names.emplace_back(member.name, member.nameLength);
    }
    std::vector<std::string> names;
  };
  TempDir dir;
  // The two markers stand next to each other because the member between them went to the sink. The
  // damaged case gives just the fixed beginning of its last line, so the listing is compared over
  // that length only.
  const struct {
    Bytes bytes;
    std::string listing;
  } cases[] = {
      {Concat({Member("A.TXT", 4), EndMarker()}), std::string(kMarker) + kMarker},
      {Concat({Member("A.TXT", 4), Header({.compressedSize = 9}), Bytes(8, 0)}),
       std::string(kMarker) + kMarker + std::string(kArchiveDamagedAt)},
  };
  for (const auto& c : cases) {
    Names names;
    std::string out;
    WriteArcListing(HostFileSystem(), dir.File("T.ARC", c.bytes), "A:\\T.ARC", out, std::nullopt,
                    nullptr, {}, &names);
    EXPECT_EQ(out.substr(0, c.listing.size()), c.listing) << out;
    EXPECT_EQ(names.names, std::vector<std::string>{"A.TXT"});
  }
}

// Telling a small archive's format and walking it take one read of it.
TEST(ArcLister, ASmallZipIsToldAndListedInOneRead) {
  MemoryFileSystem files;
  const testing::Bytes zip =
      testing::ZipArchive({testing::ZipMember("A.TXT", testing::Bytes(300, 'a')),
                           testing::ZipMember("B.TXT", testing::Bytes(500, 'b'))});
  files.WriteFile("/disk/T.ZIP", std::string(zip.begin(), zip.end()));
  int reads = 0;
  // Set after the file is written and counting kRead alone, so other operations on the file system
  // do not disturb the number.
  files.SetHook([&reads](MemoryFileSystem::Operation operation, const std::string&) {
    if (operation == MemoryFileSystem::Operation::kRead) ++reads;
  });
  std::string out;
  const ListingResult listed = WriteArcListing(files, "/disk/T.ZIP", "A:\\T.ZIP", out,
                                               EntryKind::kRegular, nullptr, ArchiveFormats::All());
  EXPECT_EQ(listed.problem, ListingProblem::kNone) << out;
  EXPECT_NE(out.find("B.TXT"), std::string::npos) << out;
  // Telling the format looks at the start and the end of the ZIP, and the walk begins at the start
  // again; a count of 2 would mean that they no longer share what was read.
  EXPECT_EQ(reads, 1);
}

}  // namespace
}  // namespace mirnovet

namespace mirnovet {
namespace {

// What the line after the end marker says of files that may hold no
// archive: a program that is only a program, and a file named like
// another volume of a set that holds none, hold no archive; a middle piece
// of a split ZIP is part of a set, with the member that begins on it; a
// piece of a ZIP that begins with another format's mark is still ZIP's.
TEST(ArcLister, SaysOfEachFileThatMayHoldNoArchiveWhatItIs) {
  testing::TempTree tree;
  // A member's local header and data, after the end of another's data,
  // and no directory: the piece of a set that holds neither.
  const Bytes zip = testing::ZipArchive({testing::ZipMember("NEXT.TXT", Bytes(40, 'n'))});
  const std::uint8_t central[] = {'P', 'K', 1, 2};
  // Finds where the central directory starts, so that what lies before it is just the member's
  // local header and data.
  const auto directory = std::search(zip.begin(), zip.end(), central, central + 4);
  const Bytes piece = Concat({Bytes(300, 0x55), Bytes(zip.begin(), directory)});
  // Here byte 0 suggests ARC, but the name is that of a ZIP piece, so WriteArcListing drops
  // whatever format other than ZIP was identified and looks for ZIP members instead.
  Bytes marked = piece;
  marked[0] = 0x1A;  // ARC's header mark
  // The bytes of SET.A01 and SPLIT.Z02 are the same, so the name alone decides between no archive
  // and a piece of a set. A piece on which no member begins is still part of its set, listed with
  // no entries.
  const struct {
    const char* name;
    Bytes bytes;
    std::string_view line;  // after the end marker
    const char* member;     // one listed, or nullptr
  } cases[] = {
      {"PLAIN.EXE", {'M', 'Z', 0x90, 0x90}, kHoldsNoArchive, nullptr},
      {"TOOL.COM", {0xB4, 0x4C, 0xCD, 0x21}, kHoldsNoArchive, nullptr},
      {"SET.A01", Bytes(40, 0x55), kHoldsNoArchive, nullptr},
      {"SPLIT.Z02", Bytes(40, 0x55), kPartOfSet, nullptr},
      {"SPLIT.Z03", piece, kPartOfSet, "NEXT.TXT"},
      {"SPLIT.Z04", marked, kPartOfSet, "NEXT.TXT"},
      {"SPLIT.ZIP", piece, kPartOfSet, "NEXT.TXT"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::WriteBytes(tree.At(c.name), c.bytes);
    std::string out;
    const ListingResult result = WriteArcListing(HostFileSystem(), tree.At(c.name), c.name, out,
                                                 std::nullopt, nullptr, ArchiveFormats::All());
    EXPECT_EQ(result.problem, ListingProblem::kNone);
    EXPECT_NE(out.find(std::string(kMarker) + std::string(c.line) + "\r\n"), std::string::npos)
        << out;
    // Checks both ways: the member is listed where one is expected and absent where none is. No
    // shown name contains NEXT.TXT, so the header cannot satisfy the search.
    EXPECT_EQ(out.find("NEXT.TXT") != std::string::npos, c.member != nullptr) << out;
  }
}

}  // namespace
}  // namespace mirnovet
