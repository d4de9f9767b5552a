/*
 * Checks the walk of a disk's archive listings by writing its callbacks down as text and comparing
 * that log with an expected one. The listings come either from lines written in the test or, in
 * the last test, from archives in a temporary directory tree. The walk pulls lines from a listing
 * maker, hands what it finds to the recorder, and stops when the recorder says so. The expected
 * logs therefore pin down the order of the callbacks as well as their contents.
 */
#include "catalogue/disk_walk.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "catalogue/memory_listings.h"
#include "support/arc_bytes.h"
#include "support/temp_tree.h"

namespace mirnovet {
namespace {

constexpr std::string_view kVolumeLine = " Volume in drive A is UTILS 2";
constexpr std::string_view kSummary = "        2 File(s)     362496 bytes free";
constexpr std::string_view kStart = "--------  ------  --------  -----";
constexpr std::string_view kEnd = "----  ------";
constexpr std::string_view kEntry =
    "LIST.COM         1234  Crunched      987     20%  02-15-88  09:30:12  1A2B";

// Every step of a walk in words, so that a whole walk is one list to compare.
class Record final : public WalkFindings {
 public:
  // The log belongs to the caller and outlives the recorder. `stopAtArchive` is kept as a view, so
  // its text must stay alive for the whole walk.
  explicit Record(std::vector<std::string>& log, std::string_view stopAtArchive = {})
      : log_(log), stopAt_(stopAtArchive) {}

  WalkOn OnDirectoryTrouble(const std::string& dosDirectory, const WalkProblem& problem) override {
    log_.push_back("trouble " + dosDirectory + " " + Words(problem));
    return WalkOn::kGoOn;
  }
  void OnVolume(std::string_view label) override {
    log_.push_back("volume [" + std::string(label) + "]");
  }
  WalkOn OnArchive(const ArchiveLine&, std::string_view archivePath) override {
    log_.push_back("archive " + std::string(archivePath));
    return WalkOn::kGoOn;
  }
  // The record is valid only during the call, so it is turned into its catalogue line at once.
  void OnRecord(const CatalogRecord& record) override {
    log_.push_back(FormatCatalogRecord(record));
  }
  // The end is logged before the stop is decided, so the archive that ends the walk still has its
  // "end" line in the log.
  WalkOn OnArchiveEnd(std::string_view archivePath, const WalkProblem& problem) override {
    log_.push_back("end " + Words(problem));
    return archivePath == stopAt_ ? WalkOn::kStop : WalkOn::kGoOn;
  }
  WalkOn OnDirectoryEnd(const std::string& dosDirectory, DirectoryEnd end,
                        std::size_t archives) override {
    // Indexed by the value of DirectoryEnd, so the words must keep the order of its enumerators.
    static constexpr const char* kEnds[] = {"summary", "no listing", "in header", "no summary"};
    log_.push_back("done " + dosDirectory + " " + kEnds[static_cast<int>(end)] + " " +
                   std::to_string(archives));
    return WalkOn::kGoOn;
  }

 private:
  static std::string Words(const WalkProblem& problem) {
    // Indexed by the value of WalkFault; an enumerator added or moved there needs the same change
    // here.
    static constexpr const char* kFaults[] = {
        "none",       "no such directory", "unreadable", "damaged directory",
        "not listed", "cut off",           "damaged"};
    std::string words = kFaults[static_cast<int>(problem.fault)];
    if (!problem.detail.empty()) words += " (" + problem.detail + ")";
    // Offset 0 counts as not known and is left out of the words.
    if (problem.damageOffset != 0) words += " at " + std::to_string(problem.damageOffset);
    return words;
  }

  std::vector<std::string>& log_;
  std::string_view stopAt_;
};

// Listings given as lines, as a test writes them down.
class Scripted final : public ListingMaker {
 public:
  // Keys are DOS paths exactly as the walk builds them, "A:" for the directory and "A:\TOOLS.ARC"
  // for an archive. The lines are views, so what they point to must outlive the walk.
  std::map<std::string, std::vector<std::string_view>> directories;
  std::map<std::string, std::vector<std::string_view>, std::less<>> archives;
  std::map<std::string, ListingResult, std::less<>> said;  // what the lister says beside
  std::vector<std::string> listedPaths;

  // A directory without a script gets an empty list from operator[], which the walk reports as "no
  // listing". A refused line ends the loop but still returns kGoOn, because the walk remembers for
  // itself whether the refusal was a stop.
  WalkOn ListArchives(const std::string& dosDirectory, DirectoryLines& lines) override {
    for (std::string_view line : directories[dosDirectory]) {
      if (!lines.TakeLine(line)) break;
    }
    return WalkOn::kGoOn;
  }
  // An archive without a script hands over no lines, so its start marker is never seen and it ends
  // as "not listed". `listed` is left as it came unless `said` has an entry.
  WalkOn ListMembers(const ArchiveLine&, std::string_view archivePath, MemberListing& lines,
                     ListingResult& listed) override {
    listedPaths.emplace_back(archivePath);
    if (const auto it = said.find(archivePath); it != said.end()) listed = it->second;
    if (const auto it = archives.find(archivePath); it != archives.end()) {
      for (std::string_view line : it->second) {
        if (!lines.TakeLine(line)) break;
      }
    }
    return WalkOn::kGoOn;
  }
};

// No drive is mapped and no member pass is set, so no archive file is opened. With kStartOnly the
// walk does not ask for ListEntries, which is why Scripted leaves it out.
std::vector<std::string> Walk(Scripted& listings, std::string_view stopAt = {}) {
  std::vector<std::string> log;
  Record record(log, stopAt);
  const Drives drives;
  DiskWalk(drives, listings, record).Walk("A:", Recursion::kStartOnly);
  return log;
}

// AFTER stands behind the summary line and must leave no trace. README has no extension, yet its
// path ends in a dot because the walk puts one between name and extension in each archive path.
TEST(DiskWalkTest, ReadsTheLabelTheArchivesAndTheirMembersAsTheListingsLayThemOut) {
  Scripted listings;
  listings.directories["A:"] = {"",
                                kVolumeLine,
                                " Directory of  A:\\",
                                "",
                                "TOOLS    ARC      1234  2-15-88   9:30a",
                                "README      ",
                                kSummary,
                                "AFTER    ARC"};
  listings.archives["A:\\TOOLS.ARC"] = {"Archive:  A:\\TOOLS.ARC", kStart, kEntry,
                                        "READ.ME             3",   kEnd,   "Total      2"};
  listings.archives["A:\\README."] = {kStart, kEntry, kEnd,
                                      "Archive damaged at byte 33: member name without NUL"};
  // The damage line only marks the archive as damaged; the detail and the offset 33 in the
  // expected log come from this result.
  listings.said["A:\\README."] = {ListingProblem::kDamaged, "member name without NUL", 33};
  EXPECT_EQ(Walk(listings),
            (std::vector<std::string>{
                "volume [UTILS 2]",
                "archive A:\\TOOLS.ARC",
                "LIST.COM    , TOOLS, UTILS 2,      1234,     987,   20, 02-15-88, 09:30:12",
                "READ.ME     , TOOLS, UTILS 2,         3, , , , ",
                "end none",
                "archive A:\\README.",
                "LIST.COM    , README, UTILS 2,      1234,     987,   20, 02-15-88, 09:30:12",
                "end damaged (member name without NUL) at 33",
                "done A: summary 2",
            }));
}

// There is no summary line, and all four archives count: a listing that failed or was cut off
// still leaves the file held to be an archive.
TEST(DiskWalkTest, SaysWhatIsWrongWithEachArchiveListing) {
  Scripted listings;
  listings.directories["A:"] = {
      "", kVolumeLine, "", "", "NONE     ARC", "CUT      ARC", "TWICE    ARC", "NOTE     ARC"};
  listings.archives["A:\\NONE.ARC"] = {"Cannot list A:\\NONE.ARC: it is a FIFO, not an archive"};
  listings.said["A:\\NONE.ARC"] = {ListingProblem::kCannotOpen, "it is a FIFO, not an archive"};
  // The member read before the listing breaks off is still recorded; the fault shows only at the
  // archive's end.
  listings.archives["A:\\CUT.ARC"] = {kStart, kEntry};
  // Eight hyphens again, once the members have begun, end them.
  listings.archives["A:\\TWICE.ARC"] = {kStart, kStart, kEntry, kEnd};
  // Only the line right after the end marker may say the archive is damaged.
  listings.archives["A:\\NOTE.ARC"] = {kStart, kEnd, "Total      0",
                                       "Archive damaged at byte 2: x"};
  EXPECT_EQ(Walk(listings), (std::vector<std::string>{
                                "volume [UTILS 2]",
                                "archive A:\\NONE.ARC",
                                "end not listed (it is a FIFO, not an archive)",
                                "archive A:\\CUT.ARC",
                                "LIST.COM    , CUT, UTILS 2,      1234,     987,   20, 02-15-88, "
                                "09:30:12",
                                "end cut off",
                                "archive A:\\TWICE.ARC",
                                "end none",
                                "archive A:\\NOTE.ARC",
                                "end none",
                                "done A: no summary 4",
                            }));
}

// The limits are two lines for the label and four for the header: one line gives "no listing", two
// or three "in header", four "no summary". The summary is looked for from the fifth line on.
TEST(DiskWalkTest, TellsWhereADirectoryListingEndedShort) {
  const struct {
    std::vector<std::string_view> lines;
    std::string done;
  } cases[] = {
      {{}, "done A: no listing 0"},
      {{""}, "done A: no listing 0"},
      {{"", kVolumeLine}, "done A: in header 0"},
      {{"", kVolumeLine, ""}, "done A: in header 0"},
      {{"", kVolumeLine, "", ""}, "done A: no summary 0"},
      {{"", kVolumeLine, "", "", kSummary}, "done A: summary 0"},
  };
  for (const auto& c : cases) {
    Scripted listings;
    listings.directories["A:"] = c.lines;
    const std::vector<std::string> log = Walk(listings);
    // Calling back() on an empty log would be undefined, so the test has to end here in that case.
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), c.done) << c.lines.size() << " lines";
  }
}

TEST(DiskWalkTest, AStepThatStopsEndsTheWalkThere) {
  Scripted listings;
  listings.directories["A:"] = {"", kVolumeLine, "", "", "ONE      ARC", "TWO      ARC", kSummary};
  // ONE has no script, hence "not listed". The stop also skips OnDirectoryEnd, so no "done" line
  // follows.
  EXPECT_EQ(
      Walk(listings, "A:\\ONE.ARC"),
      (std::vector<std::string>{"volume [UTILS 2]", "archive A:\\ONE.ARC", "end not listed"}));
  // The log alone would not show a listing of TWO made before the stop took effect; the paths
  // asked for do.
  EXPECT_EQ(listings.listedPaths, std::vector<std::string>{"A:\\ONE.ARC"});
}

testing::Bytes Archive(std::initializer_list<const char*> members) {
  testing::Bytes bytes;
  for (const char* name : members) testing::Append(bytes, testing::Member(name, 3));
  testing::Append(bytes, testing::EndMarker());
  return bytes;
}

// The string is built from the iterator pair, so zero bytes within the archive are kept.
void Put(const testing::TempTree& tree, std::string_view relative, const testing::Bytes& bytes) {
  tree.WriteFile(relative, std::string(bytes.begin(), bytes.end()));
}

// The walk of a real directory tree through listings made in memory: each
// directory once, depth first in dir's order, and what the lister found
// wrong with its detail.
TEST(DiskWalkTest, WalksEveryDirectoryBelowTheStartOnceThroughListingsInMemory) {
  const testing::TempTree tree;
  Put(tree, "disk/TOP.ARC", Archive({"T.TXT"}));
  Put(tree, "disk/B/IN_B.ARC", Archive({"B.TXT"}));
  // A is written after B, and CUT.ARC after IN_A.ARC, yet both come first in the expected log: the
  // order is the listing's, not that of creation.
  Put(tree, "disk/A/IN_A.ARC", Archive({"A.TXT"}));
  Put(tree, "disk/A/DEEP/IN_DEEP.ARC", Archive({"D.TXT"}));
  const testing::Bytes whole = Archive({"C.TXT", "LOST.TXT"});
  // The ten bytes cut off are the 2-byte end marker, the 3 data bytes of LOST.TXT and the last 5
  // of its 29-byte header. The damage is reported where that header starts, at 29 + 3 = 32, after
  // C.TXT has been recorded.
  Put(tree, "disk/A/CUT.ARC", testing::Cut(whole, whole.size() - 10));
  // Opening a FIFO to read would wait for a writer, so the lister has to tell its kind and refuse
  // it. It still counts among the two archives of B.
  ASSERT_EQ(::mkfifo(tree.At("disk/B/PIPE.ARC").c_str(), 0600), 0);
  // The link leads from disk/A back to disk, whose device and inode the walk has already seen.
  // Without that check the walk would go round through A:\A\UP\A\UP.
  std::filesystem::create_directory_symlink("..", tree.At("disk/A/UP"));
  Drives drives;
  drives.Map('A', tree.At("disk"));
  drives.SetLabel('A', "WALK");
  MemoryListings listings(drives, ArchiveFormats());
  std::vector<std::string> log;
  Record record(log);
  EXPECT_EQ(DiskWalk(drives, listings, record).Walk("A:", Recursion::kSubdirectories),
            WalkOn::kGoOn);
  // A:\A\DEEP comes before A:\B because each subdirectory is finished with all below it before the
  // next. UP leaves no line at all, since a directory met again is dropped before it is listed.
  // The label is read anew from each directory's listing, hence its four lines.
  EXPECT_EQ(log, (std::vector<std::string>{
                     "volume [WALK]",
                     "archive A:\\TOP.ARC",
                     "T.TXT       , TOP, WALK,         6,       3,   50, 03-05-91, 14:07:22",
                     "end none",
                     "done A: summary 1",
                     "volume [WALK]",
                     "archive A:\\A\\CUT.ARC",
                     "C.TXT       , CUT, WALK,         6,       3,   50, 03-05-91, 14:07:22",
                     "end damaged (header cut short by the end of the file) at 32",
                     "archive A:\\A\\IN_A.ARC",
                     "A.TXT       , IN_A, WALK,         6,       3,   50, 03-05-91, 14:07:22",
                     "end none",
                     "done A:\\A summary 2",
                     "volume [WALK]",
                     "archive A:\\A\\DEEP\\IN_DEEP.ARC",
                     "D.TXT       , IN_DEEP, WALK,         6,       3,   50, 03-05-91, 14:07:22",
                     "end none",
                     "done A:\\A\\DEEP summary 1",
                     "volume [WALK]",
                     "archive A:\\B\\IN_B.ARC",
                     "B.TXT       , IN_B, WALK,         6,       3,   50, 03-05-91, 14:07:22",
                     "end none",
                     "archive A:\\B\\PIPE.ARC",
                     "end not listed (it is a FIFO, not an archive)",
                     "done A:\\B summary 2",
                 }));
}

}  // namespace
}  // namespace mirnovet
