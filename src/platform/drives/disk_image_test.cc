// The image reader against images made by mkfs.fat, mtools, sfdisk and
// genisoimage, with real archives made by arc on them, checked against what
// mdir and isoinfo say.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <ostream>

#include "platform/archives/arc_reader.h"
#include "platform/base/dos_stamp.h"
#include "platform/drives/open_disk_image.h"
#include "support/arc_corpus.h"
#include "support/disk_images.h"
#include "support/run_command.h"
#include "support/temp_tree.h"

namespace mirnovet {
namespace {

using testing::FatImageOptions;
using testing::IsoImageOptions;
using testing::TempTree;

// WalkArc hands its members to this sink one at a time. The names are kept as strings of their
// own, in the order of the walk, so WalkedMembers can return them after the source is gone.
class CountingSink : public ArchiveMemberSink {
 public:
  void OnMember(const ArchiveMember& member) override { names.emplace_back(member.Name()); }
  std::vector<std::string> names;
};

// The files every image holds: two real archives (one under a long name),
// an empty file, a lower-case name and a subdirectory.
void FillContent(const TempTree& tree) {
  // The folder has to be there first: copy_file below makes no directories, and INNER.ARC goes
  // into SUB.
  tree.MakeDirectory("content/SUB");
  testing::MakeArcArchive(tree.At("content/TOOLS.ARC"),
                          {{"LIST.COM", "list of things", "1990-01-02 03:04:06"},
                           {"readme.txt", std::string(300, 'r'), "1990-01-02 03:04:08"}});
  // The same bytes under a long, mixed-case name with a space. FAT must show it as MYCOLL~1.ARC
  // and a CD as MY_COLLE.ARC, and the FAT test expects the same members in it as in TOOLS.ARC.
  std::filesystem::copy_file(tree.At("content/TOOLS.ARC"), tree.At("content/My Collection.arc"));
  testing::MakeArcArchive(tree.At("content/SUB/INNER.ARC"),
                          {{"INNER.TXT", "inside", "1992-02-03 04:05:06"}});
  tree.WriteFile("content/empty.arc", "");
  tree.WriteFile("content/readme.txt", "hello\n");
  // The stamps come after all the writing, since a write would set the time anew, and SUB comes
  // last because putting INNER.ARC into it changes its own time. The seconds are all even: a DOS
  // time counts in steps of two, so an odd second could not come back as it was set.
  testing::SetUtcTime(tree.At("content/TOOLS.ARC"), "1991-03-05 14:07:22");
  testing::SetUtcTime(tree.At("content/My Collection.arc"), "1994-06-15 20:05:10");
  testing::SetUtcTime(tree.At("content/empty.arc"), "1999-12-31 23:59:58");
  testing::SetUtcTime(tree.At("content/readme.txt"), "2001-09-09 01:46:40");
  testing::SetUtcTime(tree.At("content/SUB/INNER.ARC"), "1988-02-15 09:30:12");
  testing::SetUtcTime(tree.At("content/SUB"), "1988-02-15 09:30:00");
}

// Unpacks a DOS date: the day in the low 5 bits, the month in the next 4, the years since 1980
// above. 1991-03-05 is 11 * 512 + 3 * 32 + 5 = 5733, which gives back 11, 3 and 5.
std::string DateText(std::uint16_t date) {
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", 1980 + (date >> 9), (date >> 5) & 15,
                date & 31);
  return text;
}
// Unpacks a DOS time: half the seconds in the low 5 bits, the minutes in the next 6, the hours
// above. 14:07:22 is 14 * 2048 + 7 * 32 + 11 = 28907, and the 11 is doubled to 22.
std::string TimeText(std::uint16_t time) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", time >> 11, (time >> 5) & 63, (time & 31) * 2);
  return text;
}

// The match is exact, case included, unlike DiskImage::Lookup. The pointer goes into the listing's
// own entries, so it is good only while that listing lives unchanged; null when no entry has the
// name.
const ImageEntry* Find(const ImageListing& listing, std::string_view name) {
  for (const ImageEntry& entry : listing.entries) {
    if (entry.ShortName() == name) return &entry;
  }
  return nullptr;
}

// Sorted, so that a comparison checks which names are there and not the order in which the imaging
// tool wrote them. A name listed twice stays twice and fails the comparison.
std::vector<std::string> Names(const ImageListing& listing) {
  std::vector<std::string> names;
  for (const ImageEntry& entry : listing.entries) names.push_back(entry.ShortName());
  std::sort(names.begin(), names.end());
  return names;
}

// Reads an archive through the image, as a user of both would. A null source is checked with
// EXPECT and a return, because the ASSERT macros of gtest work only in functions that return void.
// The walk must also end as complete, so an archive cut short or misread fails here even if its
// names came out right.
std::vector<std::string> WalkedMembers(DiskImage& image, const ImageEntry& file) {
  std::unique_ptr<ByteSource> source = image.OpenFile(file);
  EXPECT_NE(source, nullptr);
  if (!source) return {};
  CountingSink sink;
  EXPECT_EQ(WalkArc(*source, sink).status, WalkStatus::kComplete) << file.ShortName();
  return sink.names;
}

// Names, sizes, stamps and the archives' members that every kind must give.
void ExpectContent(DiskImage& image) {
  const ImageListing& root = image.ListDirectory(image.Root());
  EXPECT_EQ(root.problem, "");
  // The addresses are compared, not the contents: a second call must hand back the very same
  // listing object.
  EXPECT_EQ(&image.ListDirectory(image.Root()), &root) << "the listing is kept";
  const ImageEntry* tools = Find(root, "TOOLS.ARC");
  ASSERT_NE(tools, nullptr);
  EXPECT_EQ(DateText(tools->dosDate) + " " + TimeText(tools->dosTime), "1991-03-05 14:07:22");
  EXPECT_EQ(WalkedMembers(image, *tools), (std::vector<std::string>{"LIST.COM", "readme.txt"}));
  const ImageEntry* empty = Find(root, "EMPTY.ARC");
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->size, 0u);
  std::unique_ptr<ByteSource> emptyFile = image.OpenFile(*empty);
  ASSERT_NE(emptyFile, nullptr);
  std::uint8_t byte = 0;
  // An empty file still opens. Reading no bytes at its end succeeds, while asking for a single
  // byte fails, so a short read is never passed off as a whole one.
  EXPECT_TRUE(emptyFile->ReadAt(0, std::span(&byte, 0)));
  EXPECT_FALSE(emptyFile->ReadAt(0, std::span(&byte, 1)));
  EXPECT_EQ(DateText(empty->dosDate) + " " + TimeText(empty->dosTime), "1999-12-31 23:59:58");

  // One element for each step of the path, in a case that differs from the disk's: Lookup must
  // find SUB and INNER.ARC all the same, and the entry must give the name as the disk has it.
  const std::string_view path[] = {"sub", "Inner.Arc"};
  const std::optional<ImageEntry> inner = image.Lookup(path);
  ASSERT_TRUE(inner);
  EXPECT_EQ(inner->ShortName(), "INNER.ARC");
  EXPECT_EQ(DateText(inner->dosDate) + " " + TimeText(inner->dosTime), "1988-02-15 09:30:12");
  EXPECT_EQ(WalkedMembers(image, *inner), std::vector<std::string>{"INNER.TXT"});
  const std::string_view missing[] = {"TOOLS.ARC", "X"};
  EXPECT_FALSE(image.Lookup(missing)) << "a file is no directory";
  const std::string_view none[] = {"NOSUCH"};
  EXPECT_FALSE(image.Lookup(none));
  // A path of no steps is the root itself, which must come back as a directory. The FAT test leans
  // on this when it looks up "::/".
  EXPECT_TRUE(image.Lookup({}).has_value() && image.Lookup({})->isDirectory);
  EXPECT_EQ(image.OpenFile(*Find(root, "SUB")), nullptr);
}

// The options go to the image maker and to mtools. OpenDiskImage gets only the path, so it has to
// find `kind` by itself.
struct FatCase {
  const char* name;
  FatImageOptions options;
  DiskImageKind kind;
};

// gtest finds this by argument type, so it must stay in the namespace of FatCase; without it a
// failing case would be printed as raw bytes.
void PrintTo(const FatCase& fat, std::ostream* out) {
  *out << fat.name;
}

class FatImageTest : public ::testing::TestWithParam<FatCase> {};

// Two checks in one: ExpectContent compares with what FillContent put in, then mdir, reading the
// same image, gives a second opinion on each directory.
TEST_P(FatImageTest, ShowsWhatMdirShows) {
  const FatCase& param = GetParam();
  const TempTree tree;
  FillContent(tree);
  const std::string path = tree.At("disk.img");
  testing::MakeFatImage(path, tree.At("content"), param.options);
  DiskImageOpening opening = OpenDiskImage(path);
  ASSERT_NE(opening.image, nullptr) << DescribeImageFault(opening);
  DiskImage& image = *opening.image;
  EXPECT_EQ(image.Kind(), param.kind);
  EXPECT_EQ(image.Label(), std::optional<std::string>("UTILS 2"));
  ExpectContent(image);

  const std::string volume = testing::MtoolsVolume(path, param.options);
  // Each directory is named twice, as mtools writes it and as the steps that Lookup takes.
  for (const auto& [dosDir, components] :
       {std::pair<std::string, std::vector<std::string_view>>{"::/", {}}, {"::/SUB", {"SUB"}}}) {
    const testing::MdirListing mdir = testing::ListWithMdir(volume, dosDir);
    const ImageListing& listing = image.ListDirectory(*image.Lookup(components));
    // The counts are compared first. With each of mdir's names then found in the listing, an entry
    // too many cannot go unseen.
    ASSERT_EQ(listing.entries.size(), mdir.entries.size()) << dosDir;
    for (const testing::MdirEntry& expected : mdir.entries) {
      const ImageEntry* entry = Find(listing, expected.name);
      ASSERT_NE(entry, nullptr) << expected.name;
      EXPECT_EQ(entry->isDirectory, expected.isDirectory) << expected.name;
      EXPECT_EQ(entry->size, expected.size) << expected.name;
      EXPECT_EQ(DateText(entry->dosDate), expected.date) << expected.name;
      // Only hours and minutes are compared with mdir: "14:07:22" is cut to "14:07". ExpectContent
      // has checked the seconds of three files.
      EXPECT_EQ(TimeText(entry->dosTime).substr(0, 5), expected.time) << expected.name;
    }
    // Free space and label belong to the whole volume, so they are compared once, with the root.
    if (dosDir == "::/") {
      EXPECT_EQ(image.BytesFree(), mdir.bytesFree);
      EXPECT_EQ(mdir.label, "UTILS 2");
    }
  }
  const ImageListing& root = image.ListDirectory(image.Root());
  EXPECT_EQ(Names(root), (std::vector<std::string>{"EMPTY.ARC", "MYCOLL~1.ARC", "README.TXT", "SUB",
                                                   "TOOLS.ARC"}));
  EXPECT_EQ(WalkedMembers(image, *Find(root, "MYCOLL~1.ARC")),
            (std::vector<std::string>{"LIST.COM", "readme.txt"}));
}

// The two HardDisk cases expect the same kinds as bare volumes: Kind() tells the file system, not
// what lies around it. The label must stay "UTILS 2" in each case, because the test compares with
// that fixed text.
INSTANTIATE_TEST_SUITE_P(
    Kinds, FatImageTest,
    ::testing::Values(FatCase{"Floppy12", {12, 1440, "UTILS 2", 0}, DiskImageKind::kFat12},
                      FatCase{"Odd12", {12, 200, "UTILS 2", 0}, DiskImageKind::kFat12},
                      FatCase{"Volume16", {16, 16384, "UTILS 2", 0}, DiskImageKind::kFat16},
                      FatCase{"Volume32", {32, 65536, "UTILS 2", 0}, DiskImageKind::kFat32},
                      FatCase{"HardDisk16", {16, 16384, "UTILS 2", 63}, DiskImageKind::kFat16},
                      FatCase{"HardDisk12", {12, 1024, "UTILS 2", 2048}, DiskImageKind::kFat12}),
    [](const auto& test) { return std::string(test.param.name); });

// A disk without a label gives nullopt, which is not the same as a label of "".
TEST(FatImage, WithoutLabelHasNone) {
  const TempTree tree;
  tree.MakeDirectory("content");
  tree.WriteFile("content/A.TXT", "a");
  testing::MakeFatImage(tree.At("disk.img"), tree.At("content"), {12, 360, "", 0});
  DiskImageOpening opening = OpenDiskImage(tree.At("disk.img"));
  ASSERT_NE(opening.image, nullptr);
  EXPECT_EQ(opening.image->Label(), std::nullopt);
}

// A FAT volume can hold its label in two places, an entry in the root and a field in the boot
// sector. On this floppy the root starts at sector 19, after the boot sector and two FATs of 9
// sectors, and 0xE5 as the first byte of an entry marks it deleted. Only the boot sector's copy is
// then left to be read.
TEST(FatImage, BootSectorLabelServesWhenTheRootHasNone) {
  const TempTree tree;
  tree.MakeDirectory("content");
  testing::MakeFatImage(tree.At("disk.img"), tree.At("content"), {12, 1440, "BOOTLBL", 0});
  // The root's first entry is the label entry: mark it deleted.
  testing::PatchFile(tree.At("disk.img"), 19 * 512, {0xE5});
  DiskImageOpening opening = OpenDiskImage(tree.At("disk.img"));
  ASSERT_NE(opening.image, nullptr);
  EXPECT_EQ(opening.image->Label(), std::optional<std::string>("BOOTLBL"));
}

TEST(FatImage, KeepsCodePage437LettersOfShortNames) {
  // The library shows "CAF^.ARC"; DOS showed the letter the entry holds.
  const TempTree tree;
  // The host's file name holds the letter as Unicode U+00C9; in code page 437 that letter is the
  // single byte 0x90, which the short name must give back unchanged. In the expected text the
  // escape ends at the dot; a hex digit right after \x90 would be taken as part of it.
  tree.WriteFile("content/CAF\u00C9.ARC", "x");
  testing::MakeFatImage(tree.At("disk.img"), tree.At("content"), {12, 360, "", 0});
  DiskImageOpening opening = OpenDiskImage(tree.At("disk.img"));
  ASSERT_NE(opening.image, nullptr);
  const ImageListing& root = opening.image->ListDirectory(opening.image->Root());
  ASSERT_EQ(root.entries.size(), 1u);
  EXPECT_EQ(root.entries[0].ShortName(), "CAF\x90.ARC");
}

// Both cases must give the same names: long names written beside the primary ones may not show
// through.
struct IsoCase {
  const char* name;
  bool longNames;
};

void PrintTo(const IsoCase& iso, std::ostream* out) {
  *out << iso.name;
}

class IsoImageTest : public ::testing::TestWithParam<IsoCase> {};

TEST_P(IsoImageTest, ShowsThePrimaryNames) {
  const TempTree tree;
  FillContent(tree);
  const std::string path = tree.At("disk.iso");
  testing::MakeIsoImage(path, tree.At("content"), {"MY CD LABEL 2", GetParam().longNames});
  DiskImageOpening opening = OpenDiskImage(path);
  ASSERT_NE(opening.image, nullptr) << DescribeImageFault(opening);
  DiskImage& image = *opening.image;
  EXPECT_EQ(image.Kind(), DiskImageKind::kIso9660);
  // The label asked for has 13 characters, and 11 come back, the length of a DOS volume label: "MY
  // CD LABEL" without the " 2".
  EXPECT_EQ(image.Label(), std::optional<std::string>("MY CD LABEL"));
  EXPECT_EQ(image.BytesFree(), 0u);
  ExpectContent(image);
  const ImageListing& root = image.ListDirectory(image.Root());
  EXPECT_EQ(Names(root), (std::vector<std::string>{"EMPTY.ARC", "MY_COLLE.ARC", "README.TXT", "SUB",
                                                   "TOOLS.ARC"}));
  for (const testing::IsoinfoEntry& expected : testing::ListWithIsoinfo(path, "/")) {
    // isoinfo shows file names with their version, as in "README.TXT;1", which is cut off at the
    // semicolon. A name without one stays whole, since find then gives npos and substr takes
    // everything.
    std::string name = expected.name.substr(0, expected.name.find(';'));
    const ImageEntry* entry = Find(root, name);
    ASSERT_NE(entry, nullptr) << expected.name;
    EXPECT_EQ(entry->isDirectory, expected.isDirectory);
    // A directory's size is not compared, only that it is one.
    if (!expected.isDirectory) {
      EXPECT_EQ(entry->size, expected.size) << expected.name;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Names, IsoImageTest,
                         ::testing::Values(IsoCase{"Plain", false},
                                           IsoCase{"JolietRockRidge", true}),
                         [](const auto& test) { return std::string(test.param.name); });

// Both long names start with LONGER, so they share the first six letters and only the number after
// the tilde tells them apart. SHORT.ARC fits 8.3 and must keep its name.
TEST(IsoImage, PrimaryNamesLongerThanDosAllowsGetAliases) {
  const TempTree tree;
  tree.WriteFile("content/LONGER_NAME_THAN_DOS.ARC", "a");
  tree.WriteFile("content/LONGER_NAME_TOO.ARC", "b");
  tree.WriteFile("content/SHORT.ARC", "c");
  testing::MakeIsoImage(tree.At("cd.iso"), tree.At("content"), {"CD", false, true});
  DiskImageOpening opening = OpenDiskImage(tree.At("cd.iso"));
  ASSERT_NE(opening.image, nullptr);
  const ImageListing& root = opening.image->ListDirectory(opening.image->Root());
  EXPECT_EQ(Names(root), (std::vector<std::string>{"LONGER~1.ARC", "LONGER~2.ARC", "SHORT.ARC"}));
  EXPECT_EQ(Find(root, "LONGER~1.ARC")->size, 1u);
}

TEST(DiskImage, RefusesWhatIsNoImage) {
  const TempTree tree;
  tree.WriteFile("empty.img", "");
  tree.WriteFile("text.img", std::string(100000, 'x'));
  // 1474560 bytes is 1440 * 1024, exactly a 1.44 MB floppy, so a fitting size alone must not get a
  // file accepted.
  std::string noise(1474560, '\0');
  std::uint32_t state = 12345;
  for (char& c : noise) {
    // A linear congruential generator with a fixed start, so the noise is the same in each run.
    // The unsigned arithmetic wraps at 32 bits by definition, and the top byte is used because the
    // low bits of such a generator repeat after short cycles.
    state = state * 1103515245 + 12345;
    c = static_cast<char>(state >> 24);
  }
  tree.WriteFile("noise.img", noise);
  tree.MakeDirectory("folder.img");
  for (const char* name : {"empty.img", "text.img", "noise.img"}) {
    const DiskImageOpening opening = OpenDiskImage(tree.At(name));
    EXPECT_EQ(opening.image, nullptr) << name;
    EXPECT_EQ(opening.fault, ImageFault::kUnknownKind) << name;
    EXPECT_EQ(DescribeImageFault(opening), "not a disk image of a known kind");
  }
  // Here the text must be the system's own for the error, not the one for an unknown kind, so that
  // the user learns that the path is at fault and not the contents.
  EXPECT_EQ(DescribeImageFault(OpenDiskImage(tree.At("folder.img"))), "Is a directory");
  EXPECT_EQ(DescribeImageFault(OpenDiskImage(tree.At("missing.img"))), "No such file or directory");
}

TEST(DiskImage, LeavesTheImageFileAsItWas) {
  const TempTree tree;
  FillContent(tree);
  const std::string path = tree.At("disk.img");
  testing::MakeFatImage(path, tree.At("content"), {12, 1440, "UTILS 2", 0});
  // Reading the bytes to compare touches the access time: set it after.
  const std::string bytes = tree.ReadFile("disk.img");
  // The times are compared in whole seconds, so a stamp far in the past is needed: a touch during
  // the test would move it by years, where a fresh one might seem unchanged.
  testing::SetUtcTime(path, "2000-01-01 00:00:00");
  struct stat before {};
  ASSERT_EQ(stat(path.c_str(), &before), 0);
  {
    // The block closes the image before the second stat, so that whatever closing does to the file
    // is seen too.
    DiskImageOpening opening = OpenDiskImage(path);
    ASSERT_NE(opening.image, nullptr);
    ExpectContent(*opening.image);
    opening.image->BytesFree();
  }
  struct stat after {};
  ASSERT_EQ(stat(path.c_str(), &after), 0);
  EXPECT_EQ(after.st_mtime, before.st_mtime);
  EXPECT_EQ(after.st_atime, before.st_atime);
  // The contents are read only after the times were taken, since this read may itself move the
  // access time.
  EXPECT_EQ(tree.ReadFile("disk.img"), bytes);
}

}  // namespace
}  // namespace mirnovet

namespace mirnovet {
namespace {

// A CD of three sessions as a dump holds them, each later one written by
// genisoimage -C -M after the lead-out and lead-in of a real disc (11,400
// sectors after the first, 6,900 after the others): the newest is read,
// with the files of all three as its directory lists them.
TEST(IsoImage, TheNewestSessionOfAMultiSessionCd) {
  const TempTree tree;
  const std::uint64_t gaps[] = {11400, 6900};
  std::uint64_t next = 0;
  std::uint64_t last = 0;  // where the session before starts, for genisoimage -C
  std::string disc;
  // Each round writes one session and adds it to the disc so far. With a first session of 200
  // sectors, the second starts at 200 + 11400 = 11600 and is made with -C 0,11600; if that one has
  // 200 as well, the third starts at 11800 + 6900 = 18700 and is made with -C 11600,18700.
  for (int session = 0; session < 3; ++session) {
    const std::string dir = "session" + std::to_string(session);
    tree.WriteFile(dir + "/FILE" + std::to_string(session) + ".TXT", "session");
    const std::string image = tree.At(dir + ".iso");
    std::vector<std::string> argv = {
        "genisoimage", "-quiet", "-V", "SESSION" + std::to_string(session), "-o", image};
    if (session > 0) {
      // -M names the disc as the round before left it, from which genisoimage takes the earlier
      // files into the new directory. That is why disc.iso is written again at the end of each
      // round.
      argv.insert(argv.end(), {"-C", std::to_string(last) + "," + std::to_string(next), "-M",
                               tree.At("disc.iso")});
    }
    argv.push_back(tree.At(dir));
    ASSERT_EQ(testing::RunCommand(argv).exitStatus, 0);
    // Fills the gap with zeros up to the session's start. Its sector numbers count from the start
    // of the disc, so it has to land exactly at `next`.
    disc.resize(static_cast<std::size_t>(next * 2048));
    disc += tree.ReadFile(dir + ".iso");
    tree.WriteFile("disc.iso", disc);
    // `last` must take the old start before `next` moves on. There are two gaps for three
    // sessions, so the last round must not look for a third.
    last = next;
    if (session < 2) next = disc.size() / 2048 + gaps[session];
  }
  DiskImageOpening opening = OpenDiskImage(tree.At("disc.iso"));
  ASSERT_NE(opening.image, nullptr) << DescribeImageFault(opening);
  EXPECT_EQ(opening.image->Label(), "SESSION2");
  std::vector<std::string> names;
  for (const ImageEntry& entry : opening.image->ListDirectory(opening.image->Root()).entries) {
    names.push_back(entry.ShortName());
  }
  EXPECT_EQ(names, (std::vector<std::string>{"FILE0.TXT", "FILE1.TXT", "FILE2.TXT"}));
  // The newest directory lists FILE0.TXT, but its bytes lie in the first session. Reading them
  // shows that places are counted from the start of the whole file and not from the newest
  // session.
  const std::string_view first[] = {"FILE0.TXT"};
  std::unique_ptr<ByteSource> file = opening.image->OpenFile(*opening.image->Lookup(first));
  std::vector<std::uint8_t> bytes(7);
  ASSERT_TRUE(file->ReadAt(0, bytes));
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "session");
}

}  // namespace
}  // namespace mirnovet
